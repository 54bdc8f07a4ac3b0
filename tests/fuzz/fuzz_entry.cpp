// The libFuzzer entry of one target, chosen when it is built (ZORVAL_FUZZ_TARGET). A broken
// property, or any exception that escapes a reader, aborts so that libFuzzer keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tests/fuzz/checks.h"

#ifndef ZORVAL_FUZZ_TARGET
#error "ZORVAL_FUZZ_TARGET names the target to build"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zorval::fuzz::Target* const target = zorval::fuzz::findTarget(ZORVAL_FUZZ_TARGET);
  if (target == nullptr) std::abort();
  try {
    target->check(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const zorval::fuzz::CheckFailed& failure) {
    std::fprintf(stderr, "==zorval== check failed in %s: %s\n", target->name, failure.what());
    std::abort();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "==zorval== exception escaped from %s: %s\n", target->name, error.what());
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "==zorval== a non-standard exception escaped from %s\n", target->name);
    std::abort();
  }
  return 0;
}
