# cmake -DFROM=<made data folder> -DROOT=<root> -P game_root.cmake
# Empties ROOT and copies FROM into it as ROOT/data; fails when FROM is not there.
if(NOT IS_DIRECTORY "${FROM}")
  message(FATAL_ERROR "no made data set at ${FROM}: build the varlen_made_data target first")
endif()
file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}")
file(COPY "${FROM}/" DESTINATION "${ROOT}/data")
