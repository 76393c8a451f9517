/*
 * Carries out the RegistryOps calls on the classes root of the Windows registry. Each operation
 * opens the key it needs and closes it before returning, so nothing is held between calls and the
 * context stays unused. Win32 error codes are reduced to the 1 or 0 that the interface promises.
 */
#include "engine/shell_registration_win.h"

#include <windows.h>

namespace quorbel {

namespace {

int createKey(void*, const char* path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return 0;
    }
    RegCloseKey(key);
    return 1;
}

int readValue(void*, const char* path, const char* name, char* out, std::size_t outSize) {
    if (outSize == 0) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
    DWORD type = 0;
    // One byte is held back for the terminator added below: a 1024-byte buffer takes at most 1023
    // bytes, and a longer value makes the query fail.
    DWORD size = static_cast<DWORD>(outSize - 1);
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return 0;
    out[size] = '\0';  // a stored value need not carry its terminator
    return 1;
}

int writeValue(void*, const char* path, const char* name, const char* text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return 0;
    }
    // The size includes the terminating zero, so "abc" is stored as 4 bytes. A null name sets the
    // key's default value.
    LONG rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>(lstrlenA(text) + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// RegDeleteKeyA refuses a key that has subkeys, so callers must delete children first, as
// kOldVerbKeys does.
int deleteKey(void*, const char* path) {
    LONG rc = RegDeleteKeyA(HKEY_CLASSES_ROOT, path);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

constexpr RegistryOps kClassesRoot = {
    .context = nullptr,
    .createKey = createKey,
    .readValue = readValue,
    .writeValue = writeValue,
    .deleteKey = deleteKey,
};

}  // namespace

const RegistryOps& classesRootRegistry() { return kClassesRoot; }

}  // namespace quorbel
