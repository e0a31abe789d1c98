// AJob: the validated CUPS filter command line (job id, user, title,
// copies, options, optional file). Builds the command line of a child
// filter and can ask the scheduler to cancel the job.
#ifndef FRONTEND_AJOB_H
#define FRONTEND_AJOB_H

#include <frontend/ACupsOptions.h>
#include <frontend/AStringArray.h>

#include <trvutils/AQVString.h>

#include <optional>
#include <string>

class AJob {
public:
    AJob() = default;
    // argv[0] is the queue name; argc 0 counts argv up to its null. Raises
    // AQVBadParameterException on a wrong argument count or an empty file
    // argument, AQVNotReadyException when validation fails.
    AJob(char const* const* argv, int argc);
    AJob(AJob const& other) = default;
    AJob& operator=(AJob other) noexcept;
    virtual ~AJob();
    void Swap(AJob& other) noexcept;

    // The environment's and the record's checks; AQVNotReadyException.
    void Validate() const;
    // queue, job id, user, title, copies, option text [, file].
    AStringArray CreateArgv() const;
    // Sends Cancel-Job for this job to the scheduler.
    void CancelJob() const;
    // The job's printer-state message as the scheduler holds it (the last
    // message of the job's filters it took); empty when the job has none,
    // nothing when the scheduler did not answer.
    std::optional<std::string> GetPrinterStateMessage() const;
    // A job attribute that is a collection of numbers and words (what
    // lp -o 'NAME={a=1 b=2}' sends), as the scheduler holds it, in the text
    // form of a collection option ("{a=1 b=2}"); the scheduler hands filters
    // no collections. Empty when the job has none or it cannot be had.
    std::string GetCollectionAttribute(char const* name) const;

    long GetJobId() const { return jobId_; }
    void SetJobId(long id) { jobId_ = id; }
    trvutils::AQVString const& GetUserName() const { return userName_; }
    void SetUserName(trvutils::AQVString const& name) { userName_ = name; }
    trvutils::AQVString const& GetTitle() const { return title_; }
    void SetTitle(trvutils::AQVString const& title) { title_ = title; }
    long GetCopies() const { return copies_; }
    void SetCopies(long copies) { copies_ = copies; }
    trvutils::AQVString const& GetFileName() const { return fileName_; }
    void SetFileName(trvutils::AQVString const& name) { fileName_ = name; }
    ACupsOptions const& GetOptions() const { return options_; }
    ACupsOptions& GetOptions() { return options_; }
    void SetOptions(ACupsOptions const& options) { options_ = options; }

private:
    // A request about this job to the scheduler (an ipp_op_t), its
    // response or null; raises AQVException when no connection is made.
    struct _ipp_s* DoJobRequest(int operation, char const* requested, int connectMilliseconds) const;

    ACupsOptions options_;
    long jobId_ = 0;
    trvutils::AQVString userName_;
    trvutils::AQVString title_;
    long copies_ = 0;
    trvutils::AQVString fileName_;
};

#endif
