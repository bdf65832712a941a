# Checks that vontrale_decrunch.exe is a program every Windows from XP SP3
# to 11 starts: it imports nothing newer than XP from the DLLs that Windows
# ships, carries its manifest and version resource, and is stripped.
cmake_policy(SET CMP0057 NEW)  # IN_LIST
# Run as: cmake -DEXE=... -DOBJDUMP=... -DVERSION=... -P check_win32_exe.cmake

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed")
endif()

# Functions that Windows XP SP3 lacks. KERNEL32's come from Vista and later;
# msvcrt's are those the system's msvcrt.dll gained after XP.
set(post_xp
  AcquireSRWLockExclusive AcquireSRWLockShared AddDllDirectory CancelIoEx
  CompareStringEx CreateEventExW CreateFile2 CreateMutexExW
  CreateSemaphoreExW CreateSymbolicLinkW FlsAlloc FlsFree FlsGetValue
  FlsSetValue FlushProcessWriteBuffers GetCurrentProcessorNumber
  GetErrorMode GetFileInformationByHandleEx GetFinalPathNameByHandleW
  GetLocaleInfoEx GetQueuedCompletionStatusEx GetSystemTimePreciseAsFileTime
  GetThreadErrorMode GetTickCount64 GetUserDefaultLocaleName
  InitializeConditionVariable InitializeCriticalSectionEx InitializeSRWLock
  InitOnceBeginInitialize InitOnceComplete InitOnceExecuteOnce LCMapStringEx
  QueryFullProcessImageNameW RaiseFailFastException ReleaseSRWLockExclusive
  ReleaseSRWLockShared SetDefaultDllDirectories SetFileInformationByHandle
  SetThreadErrorMode SleepConditionVariableCS SleepConditionVariableSRW
  TryAcquireSRWLockExclusive TryAcquireSRWLockShared WakeAllConditionVariable
  WakeConditionVariable
  _fseeki64 _ftelli64 _get_errno _set_errno)

string(REPLACE "\n" ";" lines "${headers}")
set(dll "")
set(imports 0)
set(problems "")
foreach(line IN LISTS lines)
  if(line MATCHES "DLL Name: (.+)$")
    set(dll "${CMAKE_MATCH_1}")
    if(NOT dll MATCHES "^(KERNEL32|msvcrt)\\.dll$")
      list(APPEND problems "imports ${dll}, which Windows does not ship")
    endif()
  elseif(dll AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+ +([A-Za-z0-9_]+)$")
    set(name "${CMAKE_MATCH_1}")
    math(EXPR imports "${imports} + 1")
    # The secure CRT (_s) arrived in the system's msvcrt.dll with Vista.
    if(name IN_LIST post_xp OR (dll STREQUAL "msvcrt.dll" AND name MATCHES "_s$"))
      list(APPEND problems "imports ${name} from ${dll}, which XP lacks")
    endif()
  elseif(line MATCHES "^(MajorSubsystemVersion|MajorOSystemVersion)\t+([0-9]+)")
    if(CMAKE_MATCH_2 GREATER 5)
      list(APPEND problems "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}: XP is 5")
    endif()
  endif()
endforeach()
if(imports LESS 10)
  list(APPEND problems "read only ${imports} imports: is the format new?")
endif()

file(STRINGS ${EXE} manifest REGEX "asInvoker|longPathAware|supportedOS")
foreach(needed asInvoker longPathAware
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}"   # Vista
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")  # 10 and 11
  string(FIND "${manifest}" "${needed}" at)
  if(at EQUAL -1)
    list(APPEND problems "the manifest lacks ${needed}")
  endif()
endforeach()

# Searched as text: the strings around it may hold list brackets.
file(STRINGS ${EXE} resource ENCODING UTF-16LE)
foreach(needed "VS_VERSION_INFO" "FileVersion;${VERSION}"
        "ProductVersion;${VERSION}")
  string(FIND "${resource}" ";${needed};" at)
  if(at EQUAL -1)
    list(APPEND problems "the version resource lacks ${needed}")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -h ${EXE} OUTPUT_VARIABLE sections)
if(sections MATCHES "\\.debug")
  list(APPEND problems "not stripped: it has debug sections")
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${EXE}:\n  ${text}")
endif()
message(STATUS "${EXE}: ${imports} imports, all on XP SP3; manifest, "
               "version ${VERSION}, stripped")
