# Installation as a desktop program, and its Debian package (cpack -G DEB).
include(GNUInstallDirs)

install(TARGETS zuvplayer zuvremotechat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Read-only data: the program looks for it in "../share/zuvplayer" beside its "bin".
install(FILES ${ZUV_HELP_DOCUMENTS} ${ZUV_LANGUAGE_PACK}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zuvplayer)

set(ZUV_LINUX_RESOURCES ${CMAKE_SOURCE_DIR}/resources/linux)
install(FILES ${ZUV_LINUX_RESOURCES}/org.marlowen.ZUVPlayer.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZUV_LINUX_RESOURCES}/org.marlowen.ZUVPlayer.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZUV_LINUX_RESOURCES}/zuvplayer.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The bitmap sizes of the icon theme, drawn from the scalable icon.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(ZUV_ICON_PNGS)
foreach(size 16 22 24 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/zuvplayer.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps
        COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --format=png
            --output=${png} ${ZUV_LINUX_RESOURCES}/zuvplayer.svg
        DEPENDS ${ZUV_LINUX_RESOURCES}/zuvplayer.svg
        VERBATIM)
    list(APPEND ZUV_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${ZUV_ICON_PNGS})

# Manual pages and the package's change log, compressed as Debian wants them: the most
# compression, and no name or time stamp in the header so that builds are reproducible.
find_program(GZIP gzip REQUIRED)
set(ZUV_GZIPPED)
foreach(source zuvplayer.1 zuvremotechat.1 changelog)
    set(gz ${CMAKE_BINARY_DIR}/doc/${source}.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
        COMMAND ${GZIP} -9nc ${ZUV_LINUX_RESOURCES}/${source} > ${gz}
        DEPENDS ${ZUV_LINUX_RESOURCES}/${source}
        VERBATIM)
    list(APPEND ZUV_GZIPPED ${gz})
endforeach()
add_custom_target(documentation ALL DEPENDS ${ZUV_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/doc/zuvplayer.1.gz ${CMAKE_BINARY_DIR}/doc/zuvremotechat.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz ${ZUV_LINUX_RESOURCES}/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${ZUV_LINUX_RESOURCES}/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zuvplayer)

set(CPACK_PACKAGE_NAME zuvplayer)
set(CPACK_PACKAGE_VENDOR Marlowen)
# Whoever builds the package for others puts their own address here.
set(ZUV_PACKAGE_CONTACT "ZUV Player maintainers <zuvplayer@example.org>" CACHE STRING
    "Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${ZUV_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Watch and share television, files, discs and network streams")
# The extended description; CPack puts the summary above it, indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "ZUV Player plays video and audio files, playlists, DVDs and network streams,
and shows live television and FM radio from a V4L2 capture card, with channel
scanning and per-channel picture settings.

It also broadcasts live TV, a file or the desktop as a Windows Media HTTP
stream that other computers open as an mms:// address, with a chat server for
the viewers and their client, zuvremotechat. A scheduler, a sleep timer,
subtitles, language packs and tools such as a playlist editor and file
properties come with it.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Libraries come from dpkg-shlibdeps; the GStreamer plugins are loaded at run time, so name them
# (gstreamer1.0-gl: glimagesink, the video sink where waylandsink cannot draw). PackageKit's
# codec installer lets the desktop install a plugin the program finds missing.
# The broadcast's encoder loads libavcodec and libavutil at run time too, of the major versions
# it was built against.
string(REGEX MATCH "^[0-9]+" zuv_avcodec_major "${AVCODEC_libavcodec_VERSION}")
string(REGEX MATCH "^[0-9]+" zuv_avutil_major "${AVCODEC_libavutil_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, gstreamer1.0-libav, gstreamer1.0-x, gstreamer1.0-gl, gstreamer1.0-alsa, libavcodec${zuv_avcodec_major}, libavutil${zuv_avutil_major}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-pulseaudio, gstreamer1.0-pipewire, gstreamer1.0-packagekit, xdg-utils")
include(CPack)
