// The clean-up phase of size propagation: once every statement has its
// shapes, shape operations the shapes made redundant go (casts to the same
// type, transposes and subscripts of scalars, single-input concatenations,
// ranges of one element), and forms the IR represents more plainly are
// replaced (matrix products with a scalar operand, the horizontal, vertical
// and vector concatenations, the block-level subscripts).  Also the limit on
// the element count of a matrix.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>

#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_tags.hpp"
#include "platform/host_services.hpp"
#include "utils/kivcg_prop_internal.hpp"

namespace KIVCG {

namespace {

// Whether t, as a descriptor, is a matrix; a node without a type is taken
// for one, so that nothing is removed on its account.
bool describesMatrix(CG::Type* t, CG_Ctx* aCtx, MemPool* aPool) {
    if (!t) return true;
    KIVCGType d(aCtx, aPool);
    d.convert(t);
    return d.isMatrix();
}

// Puts e on the port where aNode is used; false when aNode has no consumer.
bool takeConsumerPort(CG::Expr* aNode, CG::Expr* e) {
    CG::Node* consumer = CG::Node::outData(aNode);
    if (!consumer) return false;
    CG::Node::setInData(consumer, CG::Node::outDataDstIndex(aNode), e);
    return true;
}

// A single-input concatenation gives way to its input: the input takes the
// node's place and the node is flagged as replaced.  False for a node with
// another number of inputs (or an empty port).
bool replaceByOnlyInput(CG::Expr* aCat) {
    if (aCat->numInData() != 1 || !aCat->inData(0)) return false;
    aCat->swap(aCat->inData(0));
    aCat->setFlags(CG::Node::kReplaced);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the phase

void PropagateSizes::cleanUp() {
    CG::Cfg* graph = cfg();
    // The list stays as it is while the rewrites change the graph (it is only
    // rebuilt when asked for again): one pass over the nodes there were, none
    // over those made on the way.
    auto const& nodes = graph->nodes();
    KIVCGType type = newType();
    // A type turned into a descriptor gives the same descriptor every time
    // (types do not change): whether it describes an unknown type is worked
    // out once for each type and remembered, for the last types met, by
    // address.
    struct Seen {
        CG::Type* type;
        bool unknown;
    };
    Seen seen[16] = {};
    int rewrites = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        CG::Node* n = nodes.begin()[i];
        // a tagged node keeps what taint mode left: its shapes are not
        // known, and a rewrite would make an untagged node of it
        if (n->isMarkedForDeletion() || !n->type() || isTainted(n)) continue;
        CG::Type* const t = n->type();
        Seen& known = seen[(reinterpret_cast<std::uintptr_t>(t) >> 4) % 16];
        if (known.type != t) {
            type.convert(t);
            known = Seen{t, type.isUnknown()};
        }
        if (known.unknown) continue;
        CG::Expr* e = CG::Expr::cast(n);
        if (!e) continue;
        // what is made now is reported where the node is
        CG::TagCreatorSourceLocationPropagator location(n);
        switch (n->op()) {
            case CG::OP::MATRIX_REF:
            case CG::OP::MATRIX_VAL: rewrites += optRemoveMatrixSubExpr(CG::MatrixSubExpr::cast(e)); break;
            case CG::OP::CAST:
            case CG::OP::REINTERPRET_CAST: rewrites += optRemoveCast(e); break;
            case CG::OP::HORZCAT:
            case CG::OP::VERTCAT:
            case CG::OP::VECTOR_CAT:
                if (!replaceByOnlyInput(e)) replaceMatVHCat(e);
                ++rewrites;
                break;
            case CG::OP::MATRIX_CAT:
                if (replaceByOnlyInput(e)) ++rewrites;
                break;
            case CG::OP::TRANSPOSE: rewrites += optRemoveMatTranspose(e); break;
            case CG::OP::MATMUL: rewrites += optReplaceMatMul(e); break;
            case CG::OP::RANGE_VECTOR: rewrites += optReplaceMatrixVector(CG::VectorExpr::cast(e)); break;
            default: break;
        }
    }
    if (rewrites > 0) graph->makeCompact();
}

// ---------------------------------------------------------------- removals

int PropagateSizes::optRemoveCast(CG::Expr* aCast) {
    CG::Expr* operand = aCast->inData(0);
    if (!operand || !cg_type_equals_type(operand->type(), aCast->type())) return 0;
    if (!takeConsumerPort(aCast, operand)) return 0;
    cg_node_mark_for_deletion(aCast);
    return 1;
}

int PropagateSizes::optRemoveCat(CG::Expr* aCat) {
    if (aCat->numInData() != 1 || !aCat->inData(0)) return 0;
    aCat->swap(aCat->inData(0));
    aCat->markForDeletion();
    return 1;
}

int PropagateSizes::optRemoveMatTranspose(CG::Expr* aTranspose) {
    CG::Expr* operand = aTranspose->inData(0);
    if (!operand || describesMatrix(aTranspose->type(), context(), fPool)) return 0;
    if (!takeConsumerPort(aTranspose, operand)) return 0;
    aTranspose->markForDeletion();
    return 1;
}

int PropagateSizes::optRemoveMatrixSubExpr(CG::MatrixSubExpr* aSub) {
    CG::Expr* operand = aSub->matrix();
    if (!operand || describesMatrix(operand->type(), context(), fPool)) return 0;
    aSub->swap(operand);
    aSub->markForDeletion();
    return 1;
}

// ---------------------------------------------------------------- replacements

// A product with a scalar factor is elementwise.  Where the result's element
// type cannot represent zero, a sum with that type's zero brings the
// product into it as the matrix product would have done.
int PropagateSizes::optReplaceMatMul(CG::Expr* aMatMul) {
    CG::Expr* a = aMatMul->inData(0);
    CG::Expr* b = aMatMul->inData(1);
    if (!a || !b) return 0;
    if (describesMatrix(a->type(), context(), fPool) && describesMatrix(b->type(), context(), fPool)) return 0;
    CG::Type* resultType = aMatMul->type();
    CG::MathModes const* modes = aMatMul->mathModes();
    CG::Expr* result = fFacade->multiplyE(a, b, modes, resultType);
    KIVCGType element = newType();
    element.convert(resultType);
    element.resetMatrixPrm();
    if (element.isFixPoint() && !element.getFixPointParams().canRepresentZero()) {
        CG::Type* elementType = element.convert();
        CG::Expr* zero = fFacade->constE(fFacade->constFactory().createConst0(elementType));
        zero->setType(elementType);
        zero->setMathModes(modes);
        result = fFacade->addE(zero, result, modes, resultType);
    }
    aMatMul->swap(result);
    aMatMul->markForDeletion();
    return 1;
}

// A range of one element is its start, except as the range of a loop.
int PropagateSizes::optReplaceMatrixVector(CG::VectorExpr* aRange) {
    CG::Node* consumer = CG::Node::outData(aRange);
    if (!consumer || CG::ForEntryStmt::isa(consumer)) return 0;
    if (describesMatrix(aRange->type(), context(), fPool) || !aRange->start()) return 0;
    CG::Node::setInData(consumer, CG::Node::outDataDstIndex(aRange), aRange->start());
    aRange->setFlags(CG::Node::kReplaced);
    aRange->markCfgDirty();
    return 1;
}

void PropagateSizes::replaceMatVHCat(CG::Expr* aCat) {
    CG::AbstractMatrixCatExpr* general = CG::AbstractMatrixCatExpr::cast(aCat);
    // a vector concatenation makes a row
    int const dimension = general ? general->dimension() : 1;
    unsigned int const n = aCat->numInData();
    ScratchArray<CG::Expr*> inputs(*fPool, n);
    for (unsigned int i = 0; i < n; ++i) inputs[i] = aCat->inData(i);
    CG::Expr* cat = nodeFact().matrixCatExpr(dimension, inputs.data(), n, aCat->type());
    aCat->swap(cat);
    aCat->markForDeletion();
}

void PropagateSizes::replaceKivcgMatrixRefVal(CG::Expr* aNode) {
    unsigned int const numIndices = aNode->numInData() > 0 ? aNode->numInData() - 1 : 0;
    ScratchArray<CG::Expr*> indices(*fPool, numIndices);
    for (unsigned int i = 0; i < numIndices; ++i) indices[i] = aNode->inData(i + 1);
    CG::Expr* matrix = aNode->inData(0);
    CG::Expr* standard = aNode->op() == CG::OP::KIV_MATRIX_REF
                             ? nodeFact().matrixRefExpr(matrix, indices.data(), numIndices, nullptr)
                             : nodeFact().matrixValExpr(matrix, indices.data(), numIndices, nullptr);
    standard->setType(aNode->type());
    aNode->swap(standard);
    aNode->setFlags(CG::Node::kReplaced);
    aNode->markCfgDirty();
}

// ---------------------------------------------------------------- size limit

// A matrix must be countable by the index type of the generated code; the
// host reports the block the node comes from and the count.
void PropagateSizes::enforceMatrixSizeConstraint(CG::Node* aNode) const {
    if (BVFEAT_AllowUnsafeOversizedMatrices && BVFEAT_AllowUnsafeOversizedMatrices->value() == 1) return;
    CG::Type* t = aNode->type();
    if (CG::AddressType* p = CG::AddressType::cast(t)) t = p->base();
    CG::MatrixType* m = CG::MatrixType::cast(t);
    if (!m) return;
    // a matrix type found within the limit once is within it for the rest
    // of the pass (the limit is the index type's, of the pass's context)
    CG::MatrixType const*& within = fWithinSizeLimit[(reinterpret_cast<std::uintptr_t>(m) >> 4) % kWithinSizeLimit];
    if (within == m) return;
    CG::DynamicMatrixType* dynamic = CG::DynamicMatrixType::cast(m);
    CG::Size64 const count = dynamic ? dynamic->maxNumberOfElements() : m->numElements();
    if (count.isUnknown()) return;
    uint64_t const n = static_cast<uint64_t>(count.raw());
    double const largest = fFacade->typeFactory().indexType()->max();
    // A count of at most 2^53 is a double exactly, and so compares with the
    // largest index exactly as a double: the value comparison below gives
    // the same answer.
    if (n <= (uint64_t{1} << 53) && !(static_cast<double>(n) > largest)) {
        within = m;
        return;
    }
    // the largest index as a double value (compact layout: the IEEE bits,
    // little-endian)
    uint64_t bits;
    std::memcpy(&bits, &largest, sizeof bits);
    unsigned char largestBytes[8];
    for (int k = 0; k < 8; ++k) largestBytes[k] = static_cast<unsigned char>(bits >> (8 * k));
    FXP::DataValue const limit = FXP::DataValue::fromCompact(FXP::DataType::doubleT(), largestBytes);
    if (!FXP::DataValue::fromUint64(n).isGreaterThan(limit)) {
        within = m;
        return;
    }

    CG::SourceLocationTag const* where = CG::getOldestSourceLocationTag(aNode);
    std::vector<std::string> const args = {where ? where->text() : "|Unknown block|",
                                           boost::lexical_cast<std::string>(static_cast<double>(n))};
    bvsvThrowIExceptionFromDiagnostic(
        bvsvCreateDiagnosticFromMessageID(resource_core::BaseMsgID("KIV:codeGen", "IndexError"), args));
}

}  // namespace KIVCG
