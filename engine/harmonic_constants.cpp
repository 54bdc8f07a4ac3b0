#include "engine/harmonic_constants.h"

#include <cstddef>
#include <utility>

#include "datafile/hostfile.h"
#include "datafile/items.h"
#include "datafile/errors.h"

namespace zorval {
namespace {

// Reads the constituent pairs. A failing read leaves its slot's values as they were and
// reading goes on with the next pair; an amplitude beyond 16 bits still has its epoch item
// passed over, so that every later pair stays with its own slot.
void readConstituentPairs(ItemReader& reader, HarmonicConstants& constants, ConstantsReadFailure* failure = nullptr) {
  const auto note = [&](std::size_t slot, bool epoch, const NumberedError& error) {
    if (failure == nullptr || failure->slot != 0) return;
    failure->slot = static_cast<int>(slot);
    failure->epoch = epoch;
    failure->overflow = error.number() == ErrorNumber::overflow;
  };
  for (std::size_t k = 1; k <= kConstituentSlots; ++k) {
    std::int16_t amplitude = 0;
    try {
      amplitude = reader.readInteger();
    } catch (const NumberedError& error) {
      note(k, false, error);
      if (error.number() == ErrorNumber::overflow) {
        try {
          reader.readInteger();
        } catch (const NumberedError&) {
          // Nothing more to pass over.
        }
      }
      continue;
    }
    constants.amplitude[k] = amplitude;
    try {
      constants.epoch[k] = reader.readInteger();
    } catch (const NumberedError& error) {
      note(k, true, error);  // the amplitude read before the failure is kept
    }
  }
}

}  // namespace

std::string referenceFileName(std::string_view referenceName) {
  std::string name = "REFSTA\\";
  name += referenceName;
  name += ".xhc";
  return name;
}

std::optional<HarmonicConstants> parseHarmonicConstants(std::string content, ConstantsReadFailure* failure) {
  HarmonicConstants constants;
  ItemReader reader(std::move(content));
  try {
    constants.meanLevel = reader.readInteger();
    constants.secondHeaderValue = reader.readInteger();
  } catch (const NumberedError&) {
    return std::nullopt;
  }
  if (failure != nullptr) *failure = {};
  readConstituentPairs(reader, constants, failure);
  return constants;
}

std::optional<HarmonicConstants> readHarmonicConstants(std::string_view referenceName) {
  // A name that would leave REFSTA (or hold control characters) names no file there.
  if (!isPlainNamePart(referenceName)) return std::nullopt;

  HarmonicConstants constants;
  std::optional<ItemReader> reader;
  {
    try {
      reader.emplace(readWholeFile(referenceFileName(referenceName)));
      constants.meanLevel = reader->readInteger();
      constants.secondHeaderValue = reader->readInteger();
    } catch (const NumberedError&) {
      return std::nullopt;
    }
  }
  readConstituentPairs(*reader, constants);
  return constants;
}

ActiveConstituentList buildActiveList(const HarmonicConstants& constants, const ConstituentTable& table) {
  ActiveConstituentList list;
  for (std::size_t k = 1; k <= kConstituentSlots; ++k) {
    if (constants.amplitude[k] == 0) continue;
    ActiveConstituent& entry = list.entries[static_cast<std::size_t>(++list.count)];
    entry.scaledAmplitude =
        static_cast<float>(constants.amplitude[k] * static_cast<double>(table[k].nodeFactor) / 1000.0);
    // Phase at the epoch in degrees, raised to 0 or more but not reduced from above.
    float phi = static_cast<float>(static_cast<double>(table[k].equilibriumArgument) - constants.epoch[k] / 10.0);
    while (phi < 0.0f) phi += 360.0f;
    entry.startPhase = static_cast<float>(phi * kUnitsPerDegree);
    entry.hourStep = table[k].speed;
    entry.tenthStep = entry.hourStep / 10.0;
    entry.minuteStep = entry.hourStep / 60.0;
  }
  return list;
}

}  // namespace zorval
