# Shipped executables: reproducible, stripped with their symbols kept beside them, Authenticode-signed.
# Included by Common.cmake, so the 64-bit sub-build of the programs gets the same settings.

# Path independence: source and build folders do not reach the binaries or their debug files. A compiler
# cache may hand the compiler paths relative to the build folder instead of absolute ones; both forms map
# to the same name. The last matching map wins, so the build folder (which may lie inside the source
# folder) comes last.
file(RELATIVE_PATH tn_root_from_build ${CMAKE_BINARY_DIR} ${TN_ROOT})
string(REGEX REPLACE "/$" "" tn_root_from_build "${tn_root_from_build}")
add_compile_options(-ffile-prefix-map=${TN_ROOT}=. -ffile-prefix-map=${tn_root_from_build}=.
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
# Line tables and function names for the debug files, enough to read a crash address.
add_compile_options(-g1)
# No build time in the code (a warning, and the build is kept free of warnings) nor in the PE header.
add_compile_options(-Wdate-time)
add_link_options(-Wl,--no-insert-timestamp)

# The time of the build as signing time: SOURCE_DATE_EPOCH, else the time of the checked-out commit.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TN_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
elseif(NOT DEFINED TN_SOURCE_DATE_EPOCH)
  execute_process(COMMAND git -C ${TN_ROOT} log -1 --format=%ct
                  OUTPUT_VARIABLE TN_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT TN_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No commit time (not a git checkout): set SOURCE_DATE_EPOCH")
  endif()
endif()

# The signing certificate: a PKCS#12 file and a file holding its password, as cache variables or from the
# environment. Without them the build makes a development certificate of its own.
set(TN_SIGN_PKCS12 "$ENV{TN_SIGN_PKCS12}" CACHE FILEPATH "Code-signing certificate and key (PKCS#12)")
set(TN_SIGN_PASSWORD_FILE "$ENV{TN_SIGN_PASSWORD_FILE}" CACHE FILEPATH "File holding the PKCS#12 password")
set(TN_SIGN_CA_FILE "$ENV{TN_SIGN_CA_FILE}" CACHE FILEPATH
    "Root certificates the signature is verified against (default: the system's)")
find_program(TN_OSSLSIGNCODE osslsigncode REQUIRED)
set(TN_DEVELOPMENT_SIGNING_DIR ${CMAKE_BINARY_DIR}/signing)
if(TN_SIGN_PKCS12 STREQUAL "" AND TN_SIGN_PASSWORD_FILE STREQUAL "")
  if(NOT EXISTS ${TN_DEVELOPMENT_SIGNING_DIR}/signer.p12)
    execute_process(COMMAND bash ${TN_ROOT}/cmake/make-development-certificate.sh ${TN_DEVELOPMENT_SIGNING_DIR}
                    RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR "Making the development signing certificate failed")
    endif()
  endif()
  set(TN_SIGNING_PKCS12 ${TN_DEVELOPMENT_SIGNING_DIR}/signer.p12)
  set(TN_SIGNING_PASSWORD_FILE ${TN_DEVELOPMENT_SIGNING_DIR}/password.txt)
  set(TN_SIGNING_CA_FILE ${TN_DEVELOPMENT_SIGNING_DIR}/ca.pem)
  message(NOTICE "Signing with the development certificate ${TN_SIGNING_PKCS12} (made by this build; "
                 "no certificate configured in TN_SIGN_PKCS12 and TN_SIGN_PASSWORD_FILE): not for release")
elseif(EXISTS "${TN_SIGN_PKCS12}" AND EXISTS "${TN_SIGN_PASSWORD_FILE}")
  set(TN_SIGNING_PKCS12 ${TN_SIGN_PKCS12})
  set(TN_SIGNING_PASSWORD_FILE ${TN_SIGN_PASSWORD_FILE})
  set(TN_SIGNING_CA_FILE ${TN_SIGN_CA_FILE})
else()
  message(FATAL_ERROR "TN_SIGN_PKCS12 ('${TN_SIGN_PKCS12}') and TN_SIGN_PASSWORD_FILE "
                      "('${TN_SIGN_PASSWORD_FILE}') must both name existing files")
endif()

# What the signatures depend on: a change of certificate or time signs everything again.
file(SHA256 ${TN_SIGNING_PKCS12} TN_SIGNING_PKCS12_SHA256)
configure_file(${TN_ROOT}/cmake/signing-inputs.txt.in ${CMAKE_BINARY_DIR}/signing-inputs.txt @ONLY)

# tn_split_debug(TARGET): after linking, the symbols go to FILE.debug beside the file and the file is stripped
# to short section names, so that resource tools can patch it.
function(tn_split_debug target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND bash ${TN_ROOT}/cmake/artefact.sh split ${CMAKE_OBJCOPY} $<TARGET_FILE:${target}>
            ${TN_SOURCE_DATE_EPOCH}
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_BINARY_DIR}/signing-inputs.txt ${TN_ROOT}/cmake/artefact.sh)
endfunction()

# tn_sign(TARGET): the final step once the file's content is complete: the link to its debug file is added
# and the file is signed.
function(tn_sign target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND bash ${TN_ROOT}/cmake/artefact.sh seal ${CMAKE_OBJCOPY} $<TARGET_FILE:${target}>
            ${TN_SOURCE_DATE_EPOCH} ${TN_OSSLSIGNCODE} ${TN_SIGNING_PKCS12} ${TN_SIGNING_PASSWORD_FILE}
    VERBATIM)
endfunction()

# tn_release_artefact(TARGET): a shipped file whose content is final when linked.
function(tn_release_artefact target)
  tn_split_debug(${target})
  tn_sign(${target})
endfunction()
