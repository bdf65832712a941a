# What makes vontrale_decrunch.exe a proper Windows program: an application
# manifest, a version resource taken from project(), the wide startup and a
# stripped release build.
enable_language(RC)
set(VONTRALE_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(VONTRALE_MANIFEST ${PROJECT_BINARY_DIR}/vontrale_decrunch.manifest)
configure_file(packaging/windows/vontrale_decrunch.manifest
               ${VONTRALE_MANIFEST} @ONLY)
configure_file(packaging/windows/vontrale_decrunch.rc.in
               ${PROJECT_BINARY_DIR}/vontrale_decrunch.rc @ONLY)
target_sources(vontrale_decrunch PRIVATE
               ${PROJECT_BINARY_DIR}/vontrale_decrunch.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/vontrale_decrunch.rc
                            PROPERTIES OBJECT_DEPENDS ${VONTRALE_MANIFEST})
# wmain: the command line arrives in UTF-16. -s: no debug sections in the
# program users get.
target_link_options(vontrale_decrunch PRIVATE -municode
                    $<$<CONFIG:Release,MinSizeRel>:-s>)
