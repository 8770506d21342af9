# The bundled fonts: Quicksand (300, 400, 500, 700; the static cuts have no
# 600) and Material Icons, taken from font files found at build time and
# compiled into the binary, so the application needs no font installed.
#
# Each file is looked for by name: first where the two cache variables below
# say, then in the usual font folders (where Debian, Fedora and Arch put these
# fonts among them), then among the fonts fontconfig knows. A file found
# nowhere stops the configuration, naming the variable to set.
set(PELLMIRE_QUICKSAND_DIR "" CACHE PATH
  "Folder holding Quicksand-Light.ttf, -Regular.ttf, -Medium.ttf and -Bold.ttf (searched for when empty; Debian: fonts-quicksand)")
set(PELLMIRE_MATERIAL_ICONS_FONT "" CACHE FILEPATH
  "The Material Icons font file, MaterialIcons-Regular.ttf (searched for when empty; Debian: fonts-material-design-icons-iconfont)")

set(pellmire_font_roots
  /usr/share/fonts /usr/local/share/fonts "$ENV{HOME}/.local/share/fonts" "$ENV{HOME}/.fonts"
  /Library/Fonts "$ENV{HOME}/Library/Fonts" "$ENV{WINDIR}/Fonts")
set(pellmire_font_dir ${CMAKE_CURRENT_BINARY_DIR}/fonts)
set(pellmire_font_files)

# Every font file fontconfig knows, read once, for the last fallback.
find_program(PELLMIRE_FC_LIST fc-list)
mark_as_advanced(PELLMIRE_FC_LIST)
set(pellmire_fontconfig_files)
if(PELLMIRE_FC_LIST)
  execute_process(COMMAND ${PELLMIRE_FC_LIST} -f "%{file}\\n"
    OUTPUT_VARIABLE pellmire_fontconfig_files ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "\n" ";" pellmire_fontconfig_files "${pellmire_fontconfig_files}")
endif()

# Finds the font file NAME and copies it under that name, the one the theme
# loads it by, into DESTINATION. HINT is the file (taken as it is, whatever
# its name) or the folder the user named; SUFFIXES are the
# folders under a font root where packages put it.
function(pellmire_add_font name destination hint variable package)
  set(suffixes ${ARGN})
  string(MAKE_C_IDENTIFIER "PELLMIRE_FONT_${name}" found)
  if(EXISTS "${hint}" AND NOT IS_DIRECTORY "${hint}")
    set(${found} "${hint}" CACHE FILEPATH "Font file ${name}" FORCE)
  endif()
  find_file(${found} ${name}
    HINTS ${hint}
    PATHS ${pellmire_font_roots}
    PATH_SUFFIXES ${suffixes}
    NO_DEFAULT_PATH)
  mark_as_advanced(${found})
  if(NOT ${found})
    foreach(file IN LISTS pellmire_fontconfig_files)
      get_filename_component(file_name "${file}" NAME)
      if(file_name STREQUAL name)
        set(${found} "${file}" CACHE FILEPATH "Font file ${name}" FORCE)
        break()
      endif()
    endforeach()
  endif()
  if(NOT ${found})
    message(FATAL_ERROR "Font file ${name} not found: set ${variable} (-D${variable}=...) "
      "to where it is, or install it (Debian: ${package})")
  endif()
  configure_file("${${found}}" ${destination}/${name} COPYONLY)
endfunction()

foreach(weight IN ITEMS Light Regular Medium Bold)
  pellmire_add_font(Quicksand-${weight}.ttf ${pellmire_font_dir} "${PELLMIRE_QUICKSAND_DIR}"
    PELLMIRE_QUICKSAND_DIR fonts-quicksand
    truetype/quicksand quicksand google-quicksand-fonts TTF truetype
    truetype/google-fonts google-fonts/quicksand)
  list(APPEND pellmire_font_files ${pellmire_font_dir}/Quicksand-${weight}.ttf)
endforeach()

# Material Icons holds some two thousand glyphs, of which the screens draw
# the few named in material_icons.h. With fontTools' pyftsubset (Debian:
# fonttools) the compiled-in file keeps those alone, their outlines, metrics
# and hinting untouched: about 2 KB instead of 340 KB for the program to map
# and the font loader to read at start-up. Without pyftsubset the whole file
# goes in; the screens look the same either way.
set(pellmire_whole_icon_font ${CMAKE_CURRENT_BINARY_DIR}/fonts-whole/MaterialIcons-Regular.ttf)
pellmire_add_font(MaterialIcons-Regular.ttf ${CMAKE_CURRENT_BINARY_DIR}/fonts-whole
  "${PELLMIRE_MATERIAL_ICONS_FONT}"
  PELLMIRE_MATERIAL_ICONS_FONT fonts-material-design-icons-iconfont
  truetype/material-design-icons-iconfont material-design-icons-iconfont
  material-icons google-material-design-icons TTF truetype)
set(pellmire_icon_font ${pellmire_font_dir}/MaterialIcons-Regular.ttf)
find_program(PELLMIRE_PYFTSUBSET pyftsubset)
mark_as_advanced(PELLMIRE_PYFTSUBSET)
if(PELLMIRE_PYFTSUBSET)
  set(pellmire_icon_names ${CMAKE_CURRENT_LIST_DIR}/material_icons.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pellmire_icon_names})
  file(STRINGS ${pellmire_icon_names} pellmire_icon_lines REGEX "char32_t [A-Za-z0-9_]+ = 0x[0-9A-Fa-f]+;")
  set(pellmire_icon_codepoints)
  foreach(line IN LISTS pellmire_icon_lines)
    string(REGEX REPLACE ".*= 0x([0-9A-Fa-f]+);.*" "U+\\1" codepoint "${line}")
    list(APPEND pellmire_icon_codepoints ${codepoint})
  endforeach()
  if(NOT pellmire_icon_codepoints)
    message(FATAL_ERROR "No codepoint found in ${pellmire_icon_names}")
  endif()
  string(REPLACE ";" "," pellmire_icon_codepoints "${pellmire_icon_codepoints}")
  add_custom_command(OUTPUT ${pellmire_icon_font}
    COMMAND ${PELLMIRE_PYFTSUBSET} ${pellmire_whole_icon_font}
      --unicodes=${pellmire_icon_codepoints} --notdef-outline --output-file=${pellmire_icon_font}
    DEPENDS ${pellmire_whole_icon_font} ${pellmire_icon_names}
    COMMENT "Keeping the Material Icons glyphs the screens draw"
    VERBATIM)
else()
  message(STATUS "pyftsubset not found: Material Icons goes in whole (Debian: fonttools)")
  configure_file(${pellmire_whole_icon_font} ${pellmire_icon_font} COPYONLY)
endif()
list(APPEND pellmire_font_files ${pellmire_icon_font})

# Stored uncompressed: the font loader reads them straight from the binary.
qt_add_resources(pellmire_app pellmire_fonts
  PREFIX /fonts
  BASE ${pellmire_font_dir}
  FILES ${pellmire_font_files}
  OPTIONS -no-compress)
