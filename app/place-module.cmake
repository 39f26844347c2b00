# Places the shipped module data (SRC) beside the program (DST) at every build: a file is
# copied, with its time, only when the copy is missing or older than the shipped file, so that
# an unchanged module keeps its times (caches built from it stay valid). A copy changed beside
# the program after the shipped file (a user's edit) is kept and named.
file(GLOB_RECURSE _files RELATIVE "${SRC}" LIST_DIRECTORIES false "${SRC}/*")
set(_copied 0)
set(_copy)
foreach(_f IN LISTS _files)
  set(_s "${SRC}/${_f}")
  set(_d "${DST}/${_f}")
  if(EXISTS "${_d}" AND "${_d}" IS_NEWER_THAN "${_s}")
    # Equal times: the copy is current. A newer copy that holds the same bytes only gets the
    # shipped file's time back.
    if(NOT "${_s}" IS_NEWER_THAN "${_d}")
      file(SHA256 "${_s}" _hs)
      file(SHA256 "${_d}" _hd)
      if(NOT _hs STREQUAL _hd)
        message(STATUS "Kept ${_d}: changed after the shipped ${_s}")
        continue()
      endif()
    else()
      continue()
    endif()
  endif()
  list(APPEND _copy "${_f}")
  math(EXPR _copied "${_copied} + 1")
endforeach()
if(_copied GREATER 0)
  # One copying process for all the files (a first placement copies hundreds): each copy
  # replaces the entry (never writing through a link there), keeps the file's time to the
  # nanosecond, and lands at the same place below DST as below SRC (the folders made on the
  # way). CMake's own copy keeps whole seconds only.
  execute_process(COMMAND cp -p --parents --remove-destination -- ${_copy} "${DST}"
                  WORKING_DIRECTORY "${SRC}" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "Could not place the module files of ${SRC} beside the program (${DST})")
  endif()
  message(STATUS "Placed ${_copied} module file(s) beside the program")
endif()
