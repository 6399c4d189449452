// Shared ownership by counting: a new object holds one reference, remember
// adds one, forget drops one and destroys the object at zero.
#pragma once

#include "platform/out_of_memory.h"

class CReferenceCounter : public platform::ReportsOutOfMemory {
public:
    CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter&) = delete;
    CReferenceCounter& operator=(const CReferenceCounter&) = delete;
    virtual ~CReferenceCounter() = default;

    void remember() { ++references; }
    void forget() {
        if (--references == 0) delete this;
    }
    int getNbReference() const { return references; }

private:
    int references = 1;
};
