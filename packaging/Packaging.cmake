# Install rules and packages. On Linux a GNU layout and a Debian package
# (cpack -G DEB); on Windows one folder (cpack -G ZIP): spinview.exe beside
# the sample it shows when double-clicked, and a README.

set(SPINVIEW_ID org.example.spinview)
set(SPINVIEW_RELEASE_DATE 2026-12-22)
set(SPINVIEW_CONTACT "spinview developers <spinview@example.org>")
set(PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

# Debian wants 0755 directories whatever the umask of the one who builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# spinview_install_generated(TOOL BUILT_DIR DESTINATION): installs the folder
# that one of our generators in tools/ writes. A native build ran the tool at
# build time; a cross build ran no code for its target, so it runs the tool
# now, under the emulator, inside the destination.
function(spinview_install_generated tool built_dir destination)
  if(NOT CMAKE_CROSSCOMPILING)
    install(DIRECTORY ${built_dir}/ DESTINATION ${destination})
    return()
  endif()
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    install(CODE "message(FATAL_ERROR \"Installing a cross build runs ${tool}: set CMAKE_CROSSCOMPILING_EMULATOR\")")
    return()
  endif()
  set(command)
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR ITEMS $<TARGET_FILE:${tool}> .)
    string(APPEND command " \"${word}\"")
  endforeach()
  install(CODE "
    set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
    file(MAKE_DIRECTORY \"\${dir}\")
    message(STATUS \"Generating: \${dir}\")
    execute_process(COMMAND ${command} WORKING_DIRECTORY \"\${dir}\" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"${tool} failed: \${status}\")
    endif()")
endfunction()

if(WIN32)
  # What a Windows user unzips: the program and the sample's files beside
  # it, since Explorer starts a program in its own folder.
  install(TARGETS spinview RUNTIME DESTINATION .)
  if(TARGET spinview-convert)
    install(TARGETS spinview-convert RUNTIME DESTINATION .)
  endif()
  spinview_install_generated(make_sample ${CMAKE_BINARY_DIR}/sample .)
  configure_file(${PACKAGING_DIR}/README-windows.txt.in ${CMAKE_BINARY_DIR}/packaging/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  # spinview_install_filled(TEMPLATE DESTINATION NAME [GZIP]): fills a
  # template of this folder when installing, not when configuring, so that
  # the paths in it follow the prefix in force then (cmake --install
  # --prefix, the package's /usr). Man pages and the changelog are
  # compressed as Debian wants them.
  function(spinview_install_filled template destination name)
    set(compress "${ARGN}")
    install(CODE "
      set(PROJECT_VERSION \"${PROJECT_VERSION}\")
      set(SPINVIEW_ID \"${SPINVIEW_ID}\")
      set(SPINVIEW_RELEASE_DATE \"${SPINVIEW_RELEASE_DATE}\")
      set(PROJECT_HOMEPAGE_URL \"${PROJECT_HOMEPAGE_URL}\")
      set(SPINVIEW_SAMPLE_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/spinview/sample\")
      string(MD5 key \"\$ENV{DESTDIR}|\${CMAKE_INSTALL_PREFIX}\")
      set(staged \"${CMAKE_BINARY_DIR}/packaging/\${key}/${name}\")
      configure_file(\"${PACKAGING_DIR}/${template}\" \"\${staged}\" @ONLY)
      if(\"${compress}\" STREQUAL GZIP)
        execute_process(COMMAND gzip -9nf \"\${staged}\" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR \"gzip failed on \${staged}\")
        endif()
        set(staged \"\${staged}.gz\")
      endif()
      file(INSTALL \"\${staged}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\")")
  endfunction()

  install(TARGETS spinview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  spinview_install_filled(spinview.1.in ${CMAKE_INSTALL_MANDIR}/man1 spinview.1 GZIP)
  if(TARGET spinview-convert)
    install(TARGETS spinview-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    spinview_install_filled(spinview-convert.1.in ${CMAKE_INSTALL_MANDIR}/man1 spinview-convert.1 GZIP)
    # Opening a model from the file manager: a second desktop entry, kept
    # out of the menu, for the model types, and our names for the types
    # the shared MIME database lacks. Debian's triggers on these folders
    # update both databases.
    # One level deeper than CPack looks for shared libraries, which would
    # run ldconfig for modules no one links.
    install(TARGETS spinview-convert-ui spinview-convert-assimp
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/spinview/modules)
    install(FILES ${PACKAGING_DIR}/spinview-open.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
      RENAME ${SPINVIEW_ID}.open.desktop)
    install(FILES ${PACKAGING_DIR}/spinview-models.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
      RENAME ${SPINVIEW_ID}.xml)
  endif()
  spinview_install_generated(make_sample ${CMAKE_BINARY_DIR}/sample ${CMAKE_INSTALL_DATADIR}/spinview/sample)
  if(TARGET make_icon)
    spinview_install_generated(make_icon ${CMAKE_BINARY_DIR}/icons ${CMAKE_INSTALL_DATADIR}/icons)
  endif()
  spinview_install_filled(spinview.desktop.in ${CMAKE_INSTALL_DATADIR}/applications ${SPINVIEW_ID}.desktop)
  spinview_install_filled(spinview.metainfo.xml.in ${CMAKE_INSTALL_DATADIR}/metainfo ${SPINVIEW_ID}.metainfo.xml)
  spinview_install_filled(copyright.in ${CMAKE_INSTALL_DOCDIR} copyright)
  spinview_install_filled(changelog.in ${CMAKE_INSTALL_DOCDIR} changelog GZIP)

  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "spinview developers")
set(CPACK_PACKAGE_CONTACT ${SPINVIEW_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# Lines of at most 80 characters, as Debian's description field wants.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "spinview opens one window and shows the triangle mesh of the folder it"
  "is started in, lit, turning as you drag it with the mouse: filled or in"
  "outlines, flat or smooth, plain or with one of two sphere-mapped textures."
  ""
  "spinview-convert brings models in the common 3D formats (OBJ, STL, PLY,"
  "glTF, COLLADA, FBX and more) into such a folder. A sample model comes"
  "with the package.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the programs really link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform, which no library the programs link brings: without
# it a Wayland session needs its X11 server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

include(CPack)
