#include "tools/tides/params.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "forecast/dates.h"
#include "catalogue/failure.h"

namespace zorval::tides {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoded text ('+' a blank in a query); refused when an escape is broken, the result
// is not UTF-8 or holds a control character.
std::string decoded(std::string_view text, bool query, const char* what) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
      if (high < 0 || low < 0) throw Refusal(400, std::string("the ") + what + " holds a broken %-escape");
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && query) {
      out += ' ';
    } else {
      out += c;
    }
  }
  if (!isUtf8(out)) throw Refusal(400, std::string("the ") + what + " is not UTF-8");
  if (std::any_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    throw Refusal(400, std::string("the ") + what + " holds a control character");
  }
  return out;
}

std::string quoted(const std::string& value) { return "\"" + value + "\""; }

}  // namespace

bool isUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    int length = 0;
    std::uint32_t point = 0;
    if (c < 0x80) {
      ++p;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      point = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      point = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      point = c & 0x07;
    } else {
      return false;
    }
    if (end - p < length) return false;
    for (int i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      point = (point << 6) | (p[i] & 0x3F);
    }
    if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF)) ||
        (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    p += length;
  }
  return true;
}

Target parseTarget(std::string_view raw) {
  if (raw.size() > kMaxTarget) throw Refusal(414, "the request target is longer than " + std::to_string(kMaxTarget) + " bytes");
  if (raw.empty() || raw.front() != '/') throw Refusal(400, "the request target must be a path beginning with /");
  Target target;
  const std::size_t question = raw.find('?');
  std::string_view query = question == std::string_view::npos ? std::string_view() : raw.substr(question + 1);
  const std::size_t hash = query.find('#');
  if (hash != std::string_view::npos) query = query.substr(0, hash);
  target.path = decoded(raw.substr(0, std::min(question, raw.size())), false, "path");
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (item.empty()) continue;
    const std::size_t equals = item.find('=');
    std::string name = decoded(item.substr(0, equals), true, "parameter name");
    std::string value = equals == std::string_view::npos ? std::string() : decoded(item.substr(equals + 1), true, "parameter value");
    for (const auto& [given, unused] : target.parameters) {
      if (given == name) throw Refusal(400, name + " is given twice");
    }
    if (target.parameters.size() == kMaxParameters) {
      throw Refusal(400, "more than " + std::to_string(kMaxParameters) + " parameters");
    }
    target.parameters.emplace_back(std::move(name), std::move(value));
  }
  return target;
}

const std::string* Parameters::find(std::string_view name) {
  for (const auto& [given, value] : given_) {
    if (given == name) {
      if (std::find(read_.begin(), read_.end(), given) == read_.end()) read_.emplace_back(given);
      return &value;
    }
  }
  return nullptr;
}

std::optional<std::string> Parameters::text(const char* name) {
  const std::string* value = find(name);
  return value != nullptr ? std::optional<std::string>(*value) : std::nullopt;
}

std::string Parameters::required(const char* name) {
  const std::string* value = find(name);
  if (value == nullptr || value->empty()) throw Refusal(400, std::string(name) + " is needed");
  return *value;
}

int Parameters::whole(const char* name, int low, int high, int fallback) {
  return refusing([&] { return wholeOf(*this, name, low, high, fallback); });
}

std::optional<double> Parameters::number(const char* name) {
  return refusing([&] { return numberOf(*this, name); });
}

std::string Parameters::choice(const char* name, const std::vector<std::string>& choices) {
  return refusing([&] { return choiceOf(*this, name, choices); });
}

std::optional<std::int64_t> Parameters::date(const char* name) {
  return refusing([&] { return dateOf(*this, name); });
}

bool Parameters::flag(const char* name) {
  return refusing([&] { return flagOf(*this, name); });
}

void Parameters::finish() const {
  for (const auto& [name, value] : given_) {
    if (std::find(read_.begin(), read_.end(), name) == read_.end()) {
      throw Refusal(400, "unknown parameter " + quoted(name));
    }
  }
}

}  // namespace zorval::tides
