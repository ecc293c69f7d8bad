// The standard value conversions the getters rely on: a cell to text, to a
// 32-bit integer and to a 32-bit float. A NULL cannot be converted.
#pragma once

#include "engine/Backend.h"

#include <cstdint>
#include <string>

namespace vellumox {

// Each throws ComError(kTypeMismatch) for NULL or text that is no number, and
// ComError(kOutOfRange) for a number the target cannot hold.
std::string ToText(const engine::Value& value);
std::int32_t ToInt32(const engine::Value& value);
float ToFloat(const engine::Value& value);

} // namespace vellumox
