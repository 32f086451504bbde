# The library's targets compile a batch of files at a time (a unity build), which parses the
# headers the files share once per batch: a third of the time it takes file by file.
#
# A batch holds files of one module only (the first folder below `root`), up to 16 in the order of
# their paths, so that a file added to one module never moves another module's files into new
# company. The files of a batch share one scope: no helper of a file (anonymous namespace or
# static) may share its name with another file's of the same module nor with a function a header
# declares (scripts/check-unity-batches.py, run by ctest as test_unity_batches), so that a batch
# calls what each file calls on its own.
set(brisklume_unity_batch_files 16)

function(brisklume_unity_batches_by_module target root)
  get_target_property(sources ${target} SOURCES)
  list(SORT sources)
  set(module_counts "")
  foreach(source IN LISTS sources)
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY "${root}" OUTPUT_VARIABLE relative)
    string(REGEX REPLACE "/.*" "" module "${relative}")
    if(module STREQUAL relative)
      set(module "top")
    endif()
    if(NOT DEFINED count_${module})
      set(count_${module} 0)
    endif()
    math(EXPR batch "${count_${module}} / ${brisklume_unity_batch_files}")
    math(EXPR count_${module} "${count_${module}} + 1")
    set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
                                PROPERTIES UNITY_GROUP "${module}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
