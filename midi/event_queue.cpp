/*
 * Keeps pending events in a time-sorted list between two markers, on nodes borrowed from a free
 * list. add takes a node from the front of the free list and consume puts it back there, so each
 * pool node is in exactly one of the two lists.
 */
#include "midi/event_queue.h"

void EventQueue::reset(uint32_t horizon) {
    // Free list: circular through its sentinel, nodes in pool order.
    freeList.next = &freeList;
    freeList.prev = &freeList;
    for (EventNode& node : pool) {
        node.next = freeList.next;
        node.prev = &freeList;
        freeList.next->prev = &node;
        freeList.next = &node;
    }
    startMarker = {&endMarker, nullptr, 0, 0, 0};
    endMarker = {nullptr, &startMarker, horizon, 0, 0};
}

bool EventQueue::add(uint32_t time, int32_t code, int32_t value) {
    EventNode* node = freeList.next;
    if (node == &freeList) return false;
    freeList.next = node->next;
    // Taking the last free node makes node->next the sentinel itself, which then points at itself
    // again: the empty state.
    node->next->prev = &freeList;

    // From the late end towards the start marker (time 0, which stops every walk).
    EventNode* stop = endMarker.next;
    while (stop != &startMarker && stop->time > time) stop = stop->next;
    // The walk stops at an equal time, so two events due at frame 10 leave in the order they came.
    node->time = time;
    node->code = code;
    node->value = value;
    node->next = stop;
    node->prev = stop->prev;
    stop->prev->next = node;
    stop->prev = node;
    return true;
}

void EventQueue::consume(EventNode* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = freeList.next;
    node->prev = &freeList;
    freeList.next->prev = node;
    freeList.next = node;
}

int EventQueue::pending() const {
    int n = 0;
    for (const EventNode* node = startMarker.prev; node != &endMarker; node = node->prev) ++n;
    return n;
}
