// A field path (state.filter.gain) resolved once against an aggregate type:
// every name is checked and the type of every step recorded, so that the
// path can be applied to any value or reference of that type, building the
// chain of member expressions in one go.
#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "kiv/reference_impl.hpp"
#include "kiv/type_impl.hpp"
#include "kiv/value_impl.hpp"

namespace KIV {

class KIV_API Ublk_FieldAccessProxy_Impl {
public:
    // One step of the path: the field's name as written, and its type.
    struct Subfield {
        std::string name;
        Ublk_Type_Impl type;
    };
    typedef std::vector<Subfield> SubfieldList;

    // Splits name at every "." (adjacent dots make an empty part) and looks
    // each part up in the type the previous one ended at.  A renamed
    // structure has the fields of the structure it renames.
    Ublk_FieldAccessProxy_Impl(Ublk_Type_Impl const& aggregateType, char const* name);
    // Copies share the subfield list, which never changes.
    Ublk_FieldAccessProxy_Impl(Ublk_FieldAccessProxy_Impl const&) = default;
    Ublk_FieldAccessProxy_Impl& operator=(Ublk_FieldAccessProxy_Impl const&) = default;
    ~Ublk_FieldAccessProxy_Impl() = default;

    Ublk_Type_Impl const& getAggregateType() const { return fAggregateType; }
    // The type of the last field of the path.
    Ublk_Type_Impl const& getFieldType() const { return fSubfields->back().type; }
    SubfieldList const& subfields() const { return *fSubfields; }

    // The field read from a value, and the field designated in a
    // reference's location.  Neither compares types: the callers' field
    // operations do.
    Ublk_Value_Impl field(Ublk_Value_Impl const& value) const;
    Ublk_Reference_Impl field(Ublk_Reference_Impl const& reference) const;

private:
    static boost::shared_ptr<SubfieldList const> initializeFieldSeqFromNames(Ublk_Type_Impl const& type,
                                                                             char const* name);

    Ublk_Type_Impl fAggregateType;
    boost::shared_ptr<SubfieldList const> fSubfields;
};

}  // namespace KIV
