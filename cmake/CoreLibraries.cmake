# The core's libraries, each depending only on those before it in this list:
# env/ (the file system and platform), pascal/ (reading a unit), order/
# (collation and ordering), sort/ (the run). `root` is the project's folder.
macro(quorvel_add_core root)
  foreach(core_dir env pascal order sort)
    add_subdirectory(${root}/${core_dir} ${CMAKE_BINARY_DIR}/${core_dir})
  endforeach()
endmacro()
