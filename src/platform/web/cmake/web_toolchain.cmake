# The browser build's libraries, found where Debian and npm put them; included by the top-level
# build in place of the desktop's package look-ups.

# Only Boost's, fast_float's and {fmt}'s own folders are seen: all of /usr/include would put the
# machine's C library headers in front of the browser's.
set(_system ${PROJECT_BINARY_DIR}/web-system-include)
file(MAKE_DIRECTORY ${_system})
foreach(_folder boost fast_float fmt)
  if(NOT EXISTS /usr/include/${_folder})
    message(FATAL_ERROR "the browser build needs /usr/include/${_folder} (./dev setup installs it)")
  endif()
  if(NOT IS_SYMLINK ${_system}/${_folder})
    file(CREATE_LINK /usr/include/${_folder} ${_system}/${_folder} SYMBOLIC)
  endif()
endforeach()
# stb's picture codecs stand in for libjpeg-turbo and libpng.
if(NOT IS_SYMLINK ${_system}/stb)
  file(CREATE_LINK /usr/include/stb ${_system}/stb SYMBOLIC)
endif()

add_library(rorizar_web_system INTERFACE)
target_include_directories(rorizar_web_system SYSTEM INTERFACE
  ${PROJECT_SOURCE_DIR}/src/platform/web/include ${_system})
# libc++ 14 still warns that its coroutine names are experimental.
target_compile_options(rorizar_web_system INTERFACE -Wno-deprecated-experimental-coroutine)

add_library(Boost::headers ALIAS rorizar_web_system)

# simdjson's single-file source from npm, at the version the package file pins.
set(RORIZAR_SIMDJSON_SOURCE "" CACHE PATH "folder holding simdjson.cpp and simdjson.h")
if(NOT EXISTS ${RORIZAR_SIMDJSON_SOURCE}/simdjson.cpp)
  message(FATAL_ERROR "RORIZAR_SIMDJSON_SOURCE must name simdjson's source folder "
    "(./dev build web fetches it with npm)")
endif()
add_library(rorizar_simdjson STATIC ${RORIZAR_SIMDJSON_SOURCE}/simdjson.cpp)
target_include_directories(rorizar_simdjson SYSTEM PUBLIC ${RORIZAR_SIMDJSON_SOURCE})
target_link_libraries(rorizar_simdjson PUBLIC rorizar_web_system)
target_compile_options(rorizar_simdjson PRIVATE -w)
add_library(simdjson::simdjson ALIAS rorizar_simdjson)

add_library(rorizar_web_threads INTERFACE)
add_library(Threads::Threads ALIAS rorizar_web_threads)
