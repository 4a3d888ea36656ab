# cmake -DSOURCE_DIR=<link_rule> -DWORK_DIR=<dir> -DMODULE_CMAKE=<DazoModule.cmake>
#       -DGENERATOR=<g> -DCXX_COMPILER=<c++> -P this
# Configures the small project twice: as it is (must succeed) and with the
# platform module linking the shell module (must fail, naming the link).
function(configure name link_upward out_result out_output)
  file(REMOVE_RECURSE "${WORK_DIR}/${name}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/${name}" -G "${GENERATOR}"
            -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DMODULE_CMAKE=${MODULE_CMAKE} -DLINK_UPWARD=${link_upward}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

configure(downward OFF result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The project as it is does not configure:\n${output}")
endif()

configure(upward ON result output)
string(FIND "${output}" "low (platform/) links high (src/)" named)
if(result EQUAL 0 OR named LESS 0)
  message(FATAL_ERROR "A platform module linking a shell module was not refused:\n${output}")
endif()
