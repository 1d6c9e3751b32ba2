# Installs the guide's part of the build under PREFIX and runs the guide's tests (TESTS) on it,
# so that every file a page names is installed, and where the page looks for it.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component guide
                OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "the guide's install failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env VELMOR8_GUIDE_FOLDER=${PREFIX}/${DATADIR} ${TESTS}
                RESULT_VARIABLE passed)
file(REMOVE_RECURSE ${PREFIX})
if(NOT passed EQUAL 0)
  message(FATAL_ERROR "the installed guide fails its tests")
endif()
