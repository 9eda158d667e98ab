#pragma once
// Singly linked list of untyped pointers: every list of the library. A list
// never owns its data; clearing deletes the nodes only.

struct PtrListNode {
    PtrListNode* next;
    int id;                                             // library-wide node id, from 1
    void* data;
};

class PtrList {
public:
    PtrList();
    ~PtrList();

    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;

    // Appends a node for data at the tail; returns its id.
    int append(void* data);
    int add(void* data) { return append(data); }

    void clear();

    // Data of the n-th node from the head (0-based), null when there is none.
    void* getData(unsigned n) const;

    // n == 0 rewinds the cursor to the head; n at or beyond count returns the
    // tail and leaves the cursor; otherwise the cursor moves n nodes on.
    PtrListNode* getNode(unsigned n);

    void* getCurrentData() const;

    unsigned getCount() const { return count; }

    // Hands out the next id of the counter shared by every list and by the
    // library's render windows.
    static int nextNodeId();

    PtrListNode* head;
    PtrListNode* tail;
    PtrListNode* cursor;
    unsigned count;
};
