#pragma once

#include <charconv>

namespace rorizar {

// Floating-point std::to_chars / std::from_chars, with the same texts and results, on every
// standard library the client is built with: some (the browser build's) have only the integer
// forms. Callers that need floating-point text use these instead of the std:: names. A style
// without a precision is the scientific one; a precision goes with the scientific, fixed or
// general style.
std::to_chars_result FloatToChars(char* first, char* last, double value);
std::to_chars_result FloatToChars(char* first, char* last, float value);
std::to_chars_result FloatToChars(char* first, char* last, double value, std::chars_format format);
std::to_chars_result FloatToChars(char* first, char* last, float value, std::chars_format format);
std::to_chars_result FloatToChars(char* first, char* last, double value, std::chars_format format,
                                  int precision);
std::to_chars_result FloatToChars(char* first, char* last, float value, std::chars_format format,
                                  int precision);

std::from_chars_result FloatFromChars(const char* first, const char* last, double& value,
                                      std::chars_format format = std::chars_format::general);
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value,
                                      std::chars_format format = std::chars_format::general);

// The same functions built on fast_float and {fmt} alone, whatever the standard library offers:
// what the forms above use where std:: lacks them, and kept callable everywhere so that a test
// holds their texts against the standard library's. Named as the std:: functions they stand in for.
namespace portable_float {
std::to_chars_result to_chars(char* first, char* last, double value);
std::to_chars_result to_chars(char* first, char* last, float value);
std::to_chars_result to_chars(char* first, char* last, double value, std::chars_format format);
std::to_chars_result to_chars(char* first, char* last, float value, std::chars_format format);
std::to_chars_result to_chars(char* first, char* last, double value, std::chars_format format,
                              int precision);
std::to_chars_result to_chars(char* first, char* last, float value, std::chars_format format,
                              int precision);
std::from_chars_result from_chars(const char* first, const char* last, double& value,
                                  std::chars_format format);
std::from_chars_result from_chars(const char* first, const char* last, float& value,
                                  std::chars_format format);
}  // namespace portable_float

}  // namespace rorizar
