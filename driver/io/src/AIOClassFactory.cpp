/*
 * Registers factories by name for as long as they live, and builds whole chains of interfaces from
 * a list of such names.
 */
#include <io/AIOClassFactory.h>

AKeyClassFactory::AKeyClassFactory(char const* name) : name_(name)
{
    ACRIOInterface::Register(name, this);
    registered_ = true;
}

AKeyClassFactory::~AKeyClassFactory()
{
    if (registered_)
        ACRIOInterface::Unregister(name_);
}

void AKeyClassFactory::Release(int reason)
{
    if (!registered_)
        return;
    // Cleared first, so that neither a second call nor the destructor unregisters again. Reason 1
    // leaves the registry entry alone.
    registered_ = false;
    if (reason != 1)
        ACRIOInterface::Unregister(name_);
}

void AKeyClassFactory::GetKey(char const** text) const
{
    if (text != nullptr)
        *text = name_;
}

// Links the named interfaces in order, so names A, B, C give A -> B -> C. The caller gets the
// reference to the head; each later link is held by the one before it.
IIOInterface* AAggregateClassFactory::Create(ACRIOInterface::AConstructParam* parameter)
{
    if (count_ == 0)
        return nullptr;
    IIOInterface* first = ACRIOInterface::CreateObject(names_[0], parameter);
    try {
        IIOInterface* current = first;
        for (std::size_t i = 1; i < count_; ++i) {
            IIOInterface* next = ACRIOInterface::CreateObject(names_[i], parameter);
            try {
                current->SetNextInterface(next);
            } catch (...) {
                next->Release();
                throw;
            }
            next->Release();  // the chain holds the only reference now
            current = next;
        }
    } catch (...) {
        first->Release();
        throw;
    }
    return first;
}
