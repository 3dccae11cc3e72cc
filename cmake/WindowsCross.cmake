# What the Windows cross build takes from this machine: the static ICU that
# scripts/build-icu-windows built, the header-only libraries of Debian's
# packages, GoogleTest built from Debian's sources, and Wine to run the
# programs it builds.

set(QUORVEL_ICU_ROOT "" CACHE PATH "Prefix of the static Windows ICU")
if(NOT EXISTS "${QUORVEL_ICU_ROOT}/include/unicode/utypes.h")
  message(FATAL_ERROR "QUORVEL_ICU_ROOT must name a Windows ICU (scripts/build-icu-windows)")
endif()

# GCC 12 warns of overlapping copies in std::string's operator+ when it
# inlines it for this target (GCC bug 105651); the code is fine.
add_compile_options(-Wno-restrict)

# ICU: static libraries named with an "s", the data in a library of its own,
# linked after the libraries that read it.
list(APPEND CMAKE_FIND_ROOT_PATH ${QUORVEL_ICU_ROOT})
foreach(component uc i18n data)
  set(name ${component})
  if(component STREQUAL i18n)
    set(name in)
  elseif(component STREQUAL data)
    set(name dt)
  endif()
  string(TOUPPER ${component} upper)
  set(ICU_${upper}_LIBRARY_RELEASE ${QUORVEL_ICU_ROOT}/lib/libsicu${name}.a
      CACHE FILEPATH "Static Windows ICU ${component}")
endforeach()
find_package(ICU 70 REQUIRED COMPONENTS uc i18n data)
set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::data)
set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION)
set_property(TARGET ICU::i18n APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::uc)

# Header-only libraries, from the same Debian packages as the Linux build:
# only their own folders are put on the include path, never /usr/include.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers}/include)
foreach(dir boost dtl toml++)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run make deps")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${host_headers}/include/${dir} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${host_headers}/include)
file(WRITE ${host_headers}/CLI11Config.cmake
     "add_library(CLI11::CLI11 INTERFACE IMPORTED)\n"
     "set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES\n"
     "                      ${host_headers}/include)\n")
set(CLI11_DIR ${host_headers} CACHE PATH "CLI11 from the host's headers" FORCE)
set(CMAKE_FIND_PACKAGE_PREFER_CONFIG OFF)
set(Boost_NO_BOOST_CMAKE ON)
set(Boost_INCLUDE_DIR ${host_headers}/include CACHE PATH "Boost from the host's headers" FORCE)
list(APPEND CMAKE_FIND_ROOT_PATH ${host_headers})

# GoogleTest, built from the sources of Debian's googletest package.
if(QUORVEL_BUILD_TESTS)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # It names its targets GTest::gtest, GTest::gtest_main and GTest::gmock itself.
endif()

# Programs built here run under Wine, in a prefix of this build's own.
find_program(WINE wine REQUIRED)
set(QUORVEL_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVEL_WINE_RUN})
