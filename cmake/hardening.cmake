# The hardening distributions build with, on by default: a strong stack
# protector and stack clash protection, _FORTIFY_SOURCE in optimised builds,
# full RELRO (-z relro -z now), and control-flow protection (CET on x86,
# branch protection on arm64) where the compiler has it. The sanitizer build
# leaves _FORTIFY_SOURCE out: its checked functions hide accesses from
# AddressSanitizer.
option(PELLMIRE_HARDENING "Build with the stack protector, _FORTIFY_SOURCE, full RELRO and CET" ON)
if(NOT PELLMIRE_HARDENING)
  return()
endif()

include(CheckPIESupported)
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Control-flow protection is asked for only on the processors it is made for:
# clang accepts either flag anywhere, then warns on every file.
set(hardening_flags -fstack-protector-strong -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  list(APPEND hardening_flags -fcf-protection=full)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  list(APPEND hardening_flags -mbranch-protection=standard)
endif()
foreach(flag IN LISTS hardening_flags)
  string(MAKE_C_IDENTIFIER "PELLMIRE_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    add_compile_options(${flag})
  endif()
endforeach()

if(NOT PELLMIRE_SANITIZE)
  # Level 3 sizes objects known only at run time too; it takes glibc 2.34 and
  # a compiler with __builtin_dynamic_object_size (GCC 12, clang 9).
  check_cxx_source_compiles([[
    #include <cstdio>
    #if !defined(__GLIBC__) || __GLIBC__ < 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ < 34)
    #error glibc older than 2.34
    #endif
    #if !defined(__has_builtin) || !__has_builtin(__builtin_dynamic_object_size)
    #error no __builtin_dynamic_object_size
    #endif
    int main() { return 0; }
  ]] PELLMIRE_HAS_FORTIFY_SOURCE_3)
  if(PELLMIRE_HAS_FORTIFY_SOURCE_3)
    set(fortify_level 3)
  else()
    set(fortify_level 2)
  endif()
  # Only where the build optimises: without optimisation glibc ignores it
  # with a warning. Undefined first, as some compilers define it already.
  add_compile_options(
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${fortify_level}>")
endif()

check_linker_flag(CXX "LINKER:-z,relro,-z,now" PELLMIRE_HAS_FULL_RELRO)
if(PELLMIRE_HAS_FULL_RELRO)
  add_link_options("LINKER:-z,relro,-z,now")
endif()
