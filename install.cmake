# What `cmake --install` puts below the prefix, and the Debian package made
# of it with `cpack -G DEB`. The programs are installed by their own folders,
# the game into games/ and the tools into bin/; they find the media in
# ../share/car/obj relative to themselves, so these places stay fixed
# whatever GNU directory variables say.
install(DIRECTORY obj/ DESTINATION share/car/obj PATTERN icon.png EXCLUDE)
# The courses beside the media, where `--scene NAME` looks for NAME.scene.
install(DIRECTORY courses/ DESTINATION share/car/courses)
install(FILES obj/icon.png DESTINATION share/icons/hicolor/64x64/apps RENAME car.png)
install(FILES desktop/car.desktop DESTINATION share/applications)
install(FILES README.md debian/copyright DESTINATION share/doc/car)
# The manual the README links to, with its pictures, where its links lead.
install(DIRECTORY docs/ DESTINATION share/doc/car/docs FILES_MATCHING PATTERN "*.md" PATTERN "*.png"
        PATTERN man EXCLUDE)
# Debian keeps a package's changelog compressed, without a time stamp in it.
execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog
                OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION share/doc/car)
# The manual pages, compressed the same way: the game's in section 6, the
# tools' in section 1. Made again whenever a page changes.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man)
foreach(page car.6 carsim.1 meshcheck.1)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz DESTINATION share/man/man${section})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME car)
set(CPACK_PACKAGE_CONTACT "car developers <car-developers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time driving sandbox with rigid-body physics")
set(CPACK_PACKAGE_DESCRIPTION "Drive a four-wheeled car with the keyboard over a ground plane, across a jump
of two ramps, into a column of boxes and a ball, round a looping track and
along a road, while four other cars circle on their own. A chase camera
follows the car. Also contains carsim, which runs the scene without a window
and prints the car's path, and meshcheck, which checks mesh files.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The dependencies are those of the shared libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
