# The layering check's own test: over a small tree with one planted crossing of each kind it
# reports exactly those and the listed crossing nothing takes, and nothing that goes an allowed way.
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/planted
          -DCROSSINGS=${CMAKE_CURRENT_LIST_DIR}/planted/allowed_crossings.txt -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(_result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with planted crossings:\n${_out}${_err}")
endif()
string(REGEX MATCHALL "[a-z/_A-Za-z.]+: (uses|includes|nothing) [^\n]*" _found "${_err}")
set(_expected
  "core/net/client.h: includes features/alpha/alpha_model.h (core may not use features/alpha)"
  "features/alpha/alpha_model.h: includes app/app_main.h (features/alpha may not use app)"
  "features/beta/BetaPage.qml: uses AlphaModel (features/beta may not use features/alpha)"
  "features/beta/BetaRow.qml: uses alphaRow (features/beta may not use features/alpha)"
  "controls/SharedButton.qml: uses BetaRow (controls may not use features/beta)"
  "allowed_crossings.txt: nothing takes \"features/beta -> features/alpha/gone.h\" any more, take it off the list")
list(SORT _found)
list(SORT _expected)
if(NOT _found STREQUAL _expected)
  list(JOIN _found "\n  " _f)
  list(JOIN _expected "\n  " _e)
  message(FATAL_ERROR "reported:\n  ${_f}\nexpected:\n  ${_e}")
endif()
