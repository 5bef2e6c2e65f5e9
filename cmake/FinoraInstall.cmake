# What `cmake --install` puts into a program folder. Programs and libraries find the data manager's
# stand-in libyrn.so beside themselves ($ORIGIN): one copy in the process, shared by the host program
# and every library it loads, wherever the folder is moved.
#
#   component "hub":       the hub FinoraCenter, the stand-ins of the programs it starts (VLM.exe,
#                          Leafscope.exe, TeamViewerQS.exe), the PDF image plug-in, the receipt
#                          manager's help "BelegManagerHilfe.pdf" and the demo installation's files
#                          (configuration, modes, colours, pictures)
#   component "libraries": the six libraries that the tax-return program loads
#   component "printengine": the print engine's host program pagewright_host with the print engine and
#                          the sample print descriptions in "Druckbeispiele"
#
# scripts/start-demo installs the "hub" and "printengine" components into the demo's program folder.

set(finora_hub_programs FinoraCenter vlm_standin leafscope_standin teamviewer_standin)
set(finora_libraries Relay Pagewright Gleaner Promotion Inkwell Folio)
set_target_properties(${finora_hub_programs} pagewright_host yrn ${finora_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${finora_hub_programs} yrn
        RUNTIME DESTINATION . COMPONENT hub
        LIBRARY DESTINATION . COMPONENT hub)
# The PDF plug-in and its page helper, which it finds beside itself. A COMPONENT belongs to the kind
# of file named before it: each kind names its own, or the plug-in would be left out of the program
# folder, and Qt's own PDF plug-in of the system would draw the pages in the program's process.
install(TARGETS pdfplugin pdfpagehelper
        LIBRARY DESTINATION plugins/imageformats COMPONENT hub
        RUNTIME DESTINATION plugins/imageformats COMPONENT hub)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/installation/ DESTINATION . COMPONENT hub)
# The receipt manager's colours, sizes and pictures.
install(FILES ${CMAKE_SOURCE_DIR}/resources/BMColorDefs.ini ${CMAKE_SOURCE_DIR}/resources/SizeMappingBM.xml
        DESTINATION . COMPONENT hub)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/media/ImagesBM DESTINATION media COMPONENT hub)
# The receipt manager's help, made from our own text by the build (receipts/CMakeLists.txt).
get_target_property(finora_help_file receipts_helpfile FINORA_HELP_FILE)
install(FILES ${finora_help_file} DESTINATION . COMPONENT hub)

install(TARGETS ${finora_libraries} yrn LIBRARY DESTINATION . COMPONENT libraries)

install(TARGETS pagewright_host Pagewright Relay yrn
        RUNTIME DESTINATION . COMPONENT printengine
        LIBRARY DESTINATION . COMPONENT printengine)
# The host reads its PDF form pictures through the PDF plug-in beside it, as the hub does.
install(TARGETS pdfplugin pdfpagehelper
        LIBRARY DESTINATION plugins/imageformats COMPONENT printengine
        RUNTIME DESTINATION plugins/imageformats COMPONENT printengine)
# The host takes the folder of its first description as the program folder: the samples keep their
# picture folder "frw" beside them.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/printengine/samples/ DESTINATION Druckbeispiele COMPONENT printengine
        FILES_MATCHING PATTERN "*.frb" PATTERN "*.pdf" PATTERN "*.ini")

if(FINORA_BUILD_TESTS)
    add_test(NAME installation COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-installation ${CMAKE_BINARY_DIR})
    set_tests_properties(installation PROPERTIES LABELS unit TIMEOUT 300)
endif()
