#pragma once
// Build constants shared by both programs. The version number lives here
// only; the build reads it from this file too.
#define QEL_VERSION_MAJOR 3
#define QEL_VERSION_MINOR 102
#define QEL_VERSION_BUILD 12440

#define QEL_VERSION_STR2(x) #x
#define QEL_VERSION_STR(x) QEL_VERSION_STR2(x)

namespace Version {
inline constexpr const char* s_fullVersion =
    QEL_VERSION_STR(QEL_VERSION_MAJOR) "." QEL_VERSION_STR(QEL_VERSION_MINOR) "." QEL_VERSION_STR(QEL_VERSION_BUILD);
inline constexpr const char* s_version = QEL_VERSION_STR(QEL_VERSION_MAJOR) "." QEL_VERSION_STR(QEL_VERSION_MINOR);
inline constexpr int s_majorRevision = QEL_VERSION_MAJOR;
inline constexpr int s_minorRevision = QEL_VERSION_MINOR;
inline constexpr int s_buildNumber = QEL_VERSION_BUILD;
inline constexpr const char* s_buildDescription = "Linux x86_64, Qt 6";
// Who made a development build; shown in the log only when s_devFlag is set.
inline constexpr const char* s_developer = "***";
inline constexpr bool s_devFlag = false;

// True when the settings store runs in the beta domain.
bool isBeta();
} // namespace Version
