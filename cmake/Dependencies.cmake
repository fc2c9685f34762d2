# Third-party libraries, found the same way whether they come from Debian's packages or elsewhere.
# Each one ends up as an imported target; the code links only those names.
find_package(PkgConfig REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(PNG REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(qpdf REQUIRED)

# libharu ships no CMake or pkg-config file on Debian (2.3).
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY NAMES hpdf libhpdf REQUIRED)
add_library(talvora::hpdf UNKNOWN IMPORTED)
set_target_properties(talvora::hpdf PROPERTIES
  IMPORTED_LOCATION "${HPDF_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${HPDF_INCLUDE_DIR}")

find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY NAMES zint REQUIRED)
add_library(talvora::zint UNKNOWN IMPORTED)
set_target_properties(talvora::zint PROPERTIES
  IMPORTED_LOCATION "${ZINT_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${ZINT_INCLUDE_DIR}")

find_package(Threads REQUIRED)

if(TALVORA_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TALVORA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
if(TALVORA_BUILD_APP)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
endif()
