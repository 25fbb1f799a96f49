# Builds the page in ui/ into ui/dist; installs its packages first on a fresh checkout.
if(NOT EXISTS ${PAGE_SOURCE}/node_modules)
  execute_process(COMMAND npm ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${PAGE_SOURCE} RESULT_VARIABLE installed)
  if(NOT installed EQUAL 0)
    message(FATAL_ERROR "npm ci in ${PAGE_SOURCE} failed")
  endif()
endif()
execute_process(COMMAND npm run build WORKING_DIRECTORY ${PAGE_SOURCE} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "npm run build in ${PAGE_SOURCE} failed")
endif()
