# The bundled fonts: Quicksand (300, 400, 500, 700; the package has no 600)
# and Material Icons, taken from the system's font packages at build time
# and compiled into the binary, so the application needs no font installed.
set(pellmire_font_sources
  /usr/share/fonts/truetype/quicksand/Quicksand-Light.ttf
  /usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf
  /usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf
  /usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
)
set(pellmire_font_dir ${CMAKE_CURRENT_BINARY_DIR}/fonts)
set(pellmire_font_files)
foreach(source IN LISTS pellmire_font_sources)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "Missing font ${source}: install fonts-quicksand and fonts-material-design-icons-iconfont")
  endif()
  get_filename_component(name ${source} NAME)
  configure_file(${source} ${pellmire_font_dir}/${name} COPYONLY)
  list(APPEND pellmire_font_files ${pellmire_font_dir}/${name})
endforeach()
# Stored uncompressed: the font loader reads them straight from the binary.
qt_add_resources(pellmire_app pellmire_fonts
  PREFIX /fonts
  BASE ${pellmire_font_dir}
  FILES ${pellmire_font_files}
  OPTIONS -no-compress)
