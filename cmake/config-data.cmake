# The bundled configuration goes beside the executables, as an installed system has it
# (sv_config_data); `config_files` lists its sources.
file(GLOB_RECURSE config_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/config/*)
set(config_outputs)
foreach(file ${config_files})
  get_filename_component(name ${file} NAME)
  set(output ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/config/${name})
  add_custom_command(OUTPUT ${output} COMMAND ${CMAKE_COMMAND} -E copy ${file} ${output}
                     DEPENDS ${file})
  list(APPEND config_outputs ${output})
endforeach()
add_custom_target(sv_config_data ALL DEPENDS ${config_outputs})
