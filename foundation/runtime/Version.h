#pragma once
// Build constants shared by both programs.

namespace Version {
inline constexpr const char* s_fullVersion = "3.102.12440";
inline constexpr const char* s_version = "3.102";
inline constexpr int s_buildNumber = 12440;
inline constexpr const char* s_buildDescription = "Linux x86_64, Qt 6";
} // namespace Version
