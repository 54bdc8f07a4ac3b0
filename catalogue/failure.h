// A request zorval-tides cannot answer: its message is the one line on standard error.
#pragma once

#include <stdexcept>

namespace zorval::tides {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace zorval::tides
