// Every statement of one main keyword: its default choice, its main
// statements (one per choice) and its custom parameter statements, written
// in that order whatever the order of the calls. Each entry owns a clone of
// the value it was given; copies are deep.
#ifndef PPDMODEL_AKEYWORDRECORDER_H
#define PPDMODEL_AKEYWORDRECORDER_H

#include <ppdmodel/AWord.h>
#include <ppdmodel/IWritable.h>

#include <memory>
#include <vector>

namespace PPD {

class AKeyWordRecorder : public IWritable {
public:
    // One statement: the option word (may be empty) and its value.
    class Entry {
    public:
        Entry(ABaseValue const& value, AWord const& word) : fWord(word), fValue(value.Clone()) {}
        Entry(Entry const& other);
        Entry& operator=(Entry const& other);
        Entry(Entry&&) noexcept = default;
        Entry& operator=(Entry&&) noexcept = default;
        ~Entry() = default;

        // Both the word and the value are empty.
        bool IsEmpty() const;
        // The word, then (only when it passed) the value.
        bool Validate(IStatusReporter& reporter) const;
        std::ostream& Write(std::ostream& out, AQVString const& linePrefix, AQVString const& statementStart,
                            AQVString const& keyword) const;

        AWord const& GetWord() const { return fWord; }
        ABaseValue const* GetValue() const { return fValue.get(); }

    private:
        AWord fWord;
        std::unique_ptr<ABaseValue> fValue;
    };
    using MainWord = Entry;
    using ParamWord = Entry;

    explicit AKeyWordRecorder(char const* keyword);
    explicit AKeyWordRecorder(AQVString const& keyword);
    AKeyWordRecorder(AKeyWordRecorder const&) = default;
    AKeyWordRecorder& operator=(AKeyWordRecorder const&) = default;
    AKeyWordRecorder(AKeyWordRecorder&&) noexcept = default;
    AKeyWordRecorder& operator=(AKeyWordRecorder&&) noexcept = default;
    ~AKeyWordRecorder() override;

    // Replaces the default word by a copy of the word; an empty word means
    // no default statement.
    void SetDefault(AWord const& word);
    // Append an entry holding a copy of the word and a clone of the value.
    void AddMainWord(ABaseValue const& value, AWord const& word);
    void AddParamWord(ABaseValue const& value, AWord const& word);

    std::ostream& Write(std::ostream& out, AQVString const& linePrefix) const override;
    // The keyword, then the default, main and param sections; the first
    // failing step ends the check.
    bool Validate(IStatusReporter& reporter) const;

    // Every main entry, empty ones included.
    unsigned long GetMainWordCount() const { return static_cast<unsigned long>(fMainWords.size()); }
    AQVString const& GetKeyword() const { return fKeyword; }
    AWord const& GetDefault() const { return fDefault; }
    std::vector<MainWord> const& GetMainWords() const { return fMainWords; }
    std::vector<ParamWord> const& GetParamWords() const { return fParamWords; }

private:
    AQVString fKeyword;
    AWord fDefault;
    std::vector<MainWord> fMainWords;
    std::vector<ParamWord> fParamWords;
};

}  // namespace PPD

#endif
