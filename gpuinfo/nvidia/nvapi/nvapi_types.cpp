/*
 * Builds the operation table from the operations list and finds the operation of an interface id
 * by linear search.
 */
#include "nvapi_types.h"

const NvapiOperationInfo kNvapiOperations[NvapiOp_Count] = {
#define NVAPI_OPERATION(name, id, what) {#name, id},
#include "nvapi_operations.inc"
#undef NVAPI_OPERATION
};

NvapiOp nvapiOpFromId(uint32_t id) {
    for (int op = 0; op < NvapiOp_Count; ++op)
        if (kNvapiOperations[op].id == id) return static_cast<NvapiOp>(op);
    return NvapiOp_Count;
}
