#include "extension_list.h"

#include <cstring>

#include "gpu_info.h"
#include "ptr_list.h"

char* appendExtensionName(PtrList& names, const char* name) {
    char* buffer = new char[ExtensionName_Size]();
    copyText(buffer, ExtensionName_Size, name);
    names.append(buffer);
    return buffer;
}

bool extensionListHas(const PtrList& names, const char* name) {
    for (const PtrListNode* node = names.head; node; node = node->next) {
        const char* known = static_cast<const char*>(node->data);
        if (known && std::strncmp(known, name, ExtensionName_Size - 1) == 0)
            return true;
    }
    return false;
}

int appendExtensionText(PtrList& names, const char* text, bool skipKnown) {
    if (!text)
        return 0;
    int appended = 0;
    const char* p = text;
    while (*p) {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        if (p == start)
            break;
        // NOTE: the last name counts too, whether or not a blank follows it.
        char name[ExtensionName_Size];
        size_t length = static_cast<size_t>(p - start);
        if (length > ExtensionName_Size - 1)
            length = ExtensionName_Size - 1;
        std::memcpy(name, start, length);
        name[length] = '\0';
        if (skipKnown && extensionListHas(names, name))
            continue;
        appendExtensionName(names, name);
        ++appended;
    }
    return appended;
}

namespace {

// NOTE: a guard against a driver count gone wild; drivers list a few hundred.
const int kMaxIndexedExtensions = 8192;

}  // namespace

int appendGLExtensionNames(PtrList& names, int count, const char* (*nameAt)(unsigned index), const char* (*text)()) {
    if (nameAt && count > 0) {
        if (count > kMaxIndexedExtensions)
            count = kMaxIndexedExtensions;
        int appended = 0, wglNamed = 0;
        for (int k = 0; k < count; ++k) {
            const char* name = nameAt(static_cast<unsigned>(k));
            if (!name)
                continue;
            if (std::strncmp(name, "WGL", 3) == 0)
                ++wglNamed;
            appendExtensionName(names, name);
            ++appended;
        }
        return appended - wglNamed;
    }
    // NOTE: a context below 3.0 has no extension count, yet glGetStringi
    // may still be at hand (GLEW keeps the entry points of an earlier,
    // newer context); its extension text then answers.
    const char* all = text ? text() : nullptr;
    if (!all)
        return -1;
    return appendExtensionText(names, all, false);
}
