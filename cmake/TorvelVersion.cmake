# The forms of the project's version (1.0.20261114.28: major.minor.release date.build number):
#   TORVEL_RELEASE_VERSION  "1.0.20261114", what the screens and the diagnostics show (TORVEL_VERSION)
#   TORVEL_VERSION_TEXT     "1.0.20261114+28", the version resource's texts and the installer's name
#   TORVEL_VERSION_NUMERIC  "1.0.2026.1114", the numeric version of the resource and the installer;
#                           each of its four fields holds 16 bits, so the date is split in two
# Both are cache entries so that scripts/package-windows reads them from the build folder.
set(TORVEL_RELEASE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
math(EXPR _torvel_year "${PROJECT_VERSION_PATCH} / 10000")
math(EXPR _torvel_month_day "${PROJECT_VERSION_PATCH} % 10000")
set(TORVEL_VERSION_TEXT
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}+${PROJECT_VERSION_TWEAK}"
    CACHE INTERNAL "The program's version as shown")
set(TORVEL_VERSION_NUMERIC
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${_torvel_year}.${_torvel_month_day}"
    CACHE INTERNAL "The program's version in four 16-bit fields")
