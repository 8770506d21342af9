# The bundled fonts: Quicksand (300, 400, 500, 700; the package has no 600)
# and Material Icons, taken from font files found at build time and compiled
# into the binary, so the application needs no font installed. The two cache
# variables below say where the files are; their defaults are where Debian's
# font packages put them.
set(PELLMIRE_QUICKSAND_DIR /usr/share/fonts/truetype/quicksand
  CACHE PATH "Folder holding Quicksand-Light.ttf, -Regular.ttf, -Medium.ttf and -Bold.ttf (Debian: fonts-quicksand)")
set(PELLMIRE_MATERIAL_ICONS_FONT
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
  CACHE FILEPATH "The Material Icons font file (Debian: fonts-material-design-icons-iconfont)")

set(pellmire_font_dir ${CMAKE_CURRENT_BINARY_DIR}/fonts)
set(pellmire_font_files)

# Copies one font file under the name the theme loads it by, or stops the
# configuration naming the variable to set and the Debian package to install.
function(pellmire_add_font name source variable package)
  if(NOT EXISTS "${source}" OR IS_DIRECTORY "${source}")
    message(FATAL_ERROR "Missing font file ${source}: set ${variable} (-D${variable}=...) "
      "to where it is, or on Debian install ${package}")
  endif()
  configure_file("${source}" ${pellmire_font_dir}/${name} COPYONLY)
  set(pellmire_font_files ${pellmire_font_files} ${pellmire_font_dir}/${name} PARENT_SCOPE)
endfunction()

foreach(weight IN ITEMS Light Regular Medium Bold)
  pellmire_add_font(Quicksand-${weight}.ttf "${PELLMIRE_QUICKSAND_DIR}/Quicksand-${weight}.ttf"
    PELLMIRE_QUICKSAND_DIR fonts-quicksand)
endforeach()
pellmire_add_font(MaterialIcons-Regular.ttf "${PELLMIRE_MATERIAL_ICONS_FONT}"
  PELLMIRE_MATERIAL_ICONS_FONT fonts-material-design-icons-iconfont)

# Stored uncompressed: the font loader reads them straight from the binary.
qt_add_resources(pellmire_app pellmire_fonts
  PREFIX /fonts
  BASE ${pellmire_font_dir}
  FILES ${pellmire_font_files}
  OPTIONS -no-compress)
