# The Windows icon, made at build time from the same drawing as the Linux one
# (share/quillmoder.svg): rsvg-convert renders it at the sizes Windows asks
# for (menus and lists up to Explorer's largest view), and ImageMagick packs
# them into one .ico (small sizes as bitmaps, 256 as PNG). QM_WINDOWS_ICON
# names the result.
find_program(QM_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(QM_MAGICK_CONVERT NAMES convert-im6.q16 convert REQUIRED)

set(QM_WINDOWS_ICON ${PROJECT_BINARY_DIR}/quillmoder.ico)
set(icon_source ${PROJECT_SOURCE_DIR}/share/quillmoder.svg)
set(icon_sizes 16 24 32 48 64 256)
set(icon_commands)
set(icon_pngs)
foreach(size IN LISTS icon_sizes)
  set(png ${PROJECT_BINARY_DIR}/quillmoder-icon-${size}.png)
  list(APPEND icon_commands COMMAND ${QM_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_source})
  list(APPEND icon_pngs ${png})
endforeach()
add_custom_command(
  OUTPUT ${QM_WINDOWS_ICON}
  ${icon_commands}
  # No dates in the PNG part, so that the same drawing gives the same bytes.
  COMMAND ${QM_MAGICK_CONVERT} ${icon_pngs} -define png:exclude-chunks=date,time ${QM_WINDOWS_ICON}
  COMMAND ${CMAKE_COMMAND} -E rm ${icon_pngs}
  DEPENDS ${icon_source}
  COMMENT "Making the Windows icon from share/quillmoder.svg"
  VERBATIM)
add_custom_target(quillmoder_icon DEPENDS ${QM_WINDOWS_ICON})
