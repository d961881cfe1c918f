# The icons the window shows itself (_NET_WM_ICON), built into the program: the committed PNGs of
# data/icons become byte arrays at configure time, so the build needs no tool of its own and the
# program reads no file. The installed hicolor icons are the same files.
set(ULM_WINDOW_ICON_SIZES 16 24 32 48 64 128)
# Rechecked at every build, so that icons added later are noticed.
file(GLOB ULM_ICON_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/icons/*.png)
set(ULM_ICON_ARRAYS "")
set(ULM_ICON_TABLE "")
foreach(size IN LISTS ULM_WINDOW_ICON_SIZES)
  set(png ${CMAKE_SOURCE_DIR}/data/icons/${size}x${size}.png)
  if(NOT EXISTS ${png})
    continue()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${png})
  file(READ ${png} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Lines of 16 bytes keep the generated file readable.
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND ULM_ICON_ARRAYS "const unsigned char icon_${size}[] = {\n    ${bytes}};\n")
  string(APPEND ULM_ICON_TABLE "    {icon_${size}, sizeof icon_${size}},\n")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/window_icons.cpp.in
  ${CMAKE_BINARY_DIR}/generated/window_icons.cpp @ONLY)
set(ULM_WINDOW_ICONS_SOURCE ${CMAKE_BINARY_DIR}/generated/window_icons.cpp)
