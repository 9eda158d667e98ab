/*
 * Implements the list: appends go at the tail, lookups by position walk from the head, and a
 * single cursor keeps a position between getNode calls. Node ids come from one counter for the
 * whole process, so they keep rising across lists and clears.
 */
#include "ptr_list.h"

namespace {
int g_lastNodeId = 0;
}

int PtrList::nextNodeId() { return ++g_lastNodeId; }

PtrList::PtrList() : head(nullptr), tail(nullptr), cursor(nullptr), count(0) {}

PtrList::~PtrList() { clear(); }

int PtrList::append(void* data) {
    PtrListNode* node = new PtrListNode{nullptr, nextNodeId(), data};
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
    ++count;
    return node->id;
}

void PtrList::clear() {
    PtrListNode* node = head;
    while (node) {
        PtrListNode* next = node->next;
        delete node;
        node = next;
    }
    head = tail = cursor = nullptr;
    count = 0;
}

void* PtrList::getData(unsigned n) const {
    PtrListNode* node = head;
    for (unsigned k = 0; node && k < n; ++k)
        node = node->next;
    return node ? node->data : nullptr;
}

PtrListNode* PtrList::getNode(unsigned n) {
    if (n == 0) {
        cursor = head;
        return cursor;
    }
    if (n >= count)
        return tail;
    // The walk starts from the current cursor, not the head, and stops at the last node, so
    // repeated getNode(1) calls step one node at a time.
    for (unsigned k = 0; cursor && cursor->next && k < n; ++k)
        cursor = cursor->next;
    return cursor;
}

void* PtrList::getCurrentData() const { return cursor ? cursor->data : nullptr; }
