// Doubly linked lists threaded through the records of a fixed pool, with a
// sentinel, so that membership changes cost a few pointer writes and never
// allocate. A record is in at most one list at a time; `next` is null while
// it is in none.
#pragma once

struct ListLink {
    ListLink* next = nullptr;
    ListLink* prev = nullptr;
};

template <typename T>  // T derives from ListLink
class IntrusiveList {
public:
    IntrusiveList() { clear(); }
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;

    void clear() {
        sentinel.next = &sentinel;
        sentinel.prev = &sentinel;
    }
    bool empty() const { return sentinel.next == &sentinel; }
    T* head() { return empty() ? nullptr : static_cast<T*>(sentinel.next); }

    void pushBack(T* item) { insertBefore(&sentinel, item); }
    void pushFront(T* item) { insertBefore(sentinel.next, item); }
    static void insertBefore(ListLink* position, T* item) {
        item->next = position;
        item->prev = position->prev;
        position->prev->next = item;
        position->prev = item;
    }
    static void remove(T* item) {
        item->prev->next = item->next;
        item->next->prev = item->prev;
        item->next = nullptr;
        item->prev = nullptr;
    }

    // Walking: for (ListLink* l = list.first(); l != list.end();) { T* x = item(l); l = l->next; ... }
    // (the sentinel is no T, so only links other than end() are cast).
    ListLink* first() { return sentinel.next; }
    const ListLink* end() const { return &sentinel; }
    static T* item(ListLink* link) { return static_cast<T*>(link); }

private:
    ListLink sentinel;
};
