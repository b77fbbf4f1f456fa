# The Windows installer (NSIS, 64-bit, Unicode) and a zip of the same files:
# build-windows/Sonavista-VERSION-setup.exe and Sonavista-VERSION-windows.zip, made by the target
# sv_windows_packages from the programs and the bundled configuration in bin/.
find_program(SV_MAKENSIS makensis REQUIRED)
set(sv_programs_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(sv_installer ${CMAKE_BINARY_DIR}/Sonavista-${PROJECT_VERSION}-setup.exe)
set(sv_zip ${CMAKE_BINARY_DIR}/Sonavista-${PROJECT_VERSION}-windows.zip)
set(sv_packaged_programs sonavista keyloom sonavista-remote)

add_custom_command(
  OUTPUT ${sv_installer}
  COMMAND ${SV_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DPROGRAMS=${sv_programs_dir}
          -DCONFIG=${sv_programs_dir}/config -DOUTPUT=${sv_installer}
          ${CMAKE_CURRENT_LIST_DIR}/sonavista.nsi
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/sonavista.nsi ${sv_packaged_programs} sv_config_data
  VERBATIM)
add_custom_command(
  OUTPUT ${sv_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${sv_zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${sv_zip} --format=zip sonavista.exe keyloom.exe
          sonavista-remote.exe config/config.ini config/mapping.txt
  WORKING_DIRECTORY ${sv_programs_dir}
  DEPENDS ${sv_packaged_programs} sv_config_data
  VERBATIM)
add_custom_target(sv_windows_packages ALL DEPENDS ${sv_installer} ${sv_zip})
