// One worker thread per job of a task: the controller starts the thread
// with its worker object, hands it the printer connection and the task's
// configuration, runs one-way work on it, and tells its delegate on the
// main thread when the worker reports the end of a task. The thread stops
// through a flag and a condition. The progress sheet it keeps is the
// page's (KLDProgressPanel.cpp); the thread's side needs QtCore only.
#ifndef TRV_DISCTASK_KLDTOOLTHREAD_H
#define TRV_DISCTASK_KLDTOOLTHREAD_H

#include <QPointer>
#include <QVariantMap>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "DiscTask/KLDPrinterConnection.h"

class QObject;

namespace disctask {

class KLDProgressPanel;
class KLDToolThreadController;

class KLDToolThread {
public:
    virtual ~KLDToolThread() = default;
    KLDPrinterConnection* printerConnection() const { return connection_; }
    const QVariantMap& taskConfig() const { return config_; }

protected:
    // The end of a task (its code and return code), told to the
    // controller's delegate on the main thread.
    void fireTask(int task, int returnCode);

private:
    friend class KLDToolThreadController;
    KLDToolThreadController* controller_ = nullptr;
    KLDPrinterConnection* connection_ = nullptr;
    QVariantMap config_;
};

class KLDToolThreadDelegate {
public:
    virtual ~KLDToolThreadDelegate() = default;
    virtual void toolThreadTask(int task, int returnCode, KLDToolThreadController* controller) = 0;
};

class KLDToolThreadController {
public:
    // Starts the thread with the worker.
    explicit KLDToolThreadController(std::unique_ptr<KLDToolThread> worker);
    template <class Worker>
    static std::unique_ptr<KLDToolThreadController> initWithThreadClass()
    {
        return std::make_unique<KLDToolThreadController>(std::make_unique<Worker>());
    }
    // Stops the thread; a progress sheet still shown ends.
    ~KLDToolThreadController();
    KLDToolThreadController(const KLDToolThreadController&) = delete;
    KLDToolThreadController& operator=(const KLDToolThreadController&) = delete;

    void setDelegate(KLDToolThreadDelegate* delegate) { delegate_ = delegate; }
    void setPrinterConnection(KLDPrinterConnection* connection) { worker_->connection_ = connection; }
    void setTaskConfig(const QVariantMap& config) { worker_->config_ = config; }
    // The controller keeps the panel (a sheet it ends and deletes when the
    // controller goes).
    void setProgressPanel(KLDProgressPanel* panel);
    KLDProgressPanel* progressPanel() const;
    // The worker; the main thread touches it only while no work runs.
    KLDToolThread* thread() const { return worker_.get(); }
    // Runs `work` on the thread and returns at once.
    void perform(std::function<void()> work);
    // Waits for the work running, drops the waiting work and ends the
    // thread; later work is not run.
    void stopThread();

private:
    friend class KLDToolThread;
    void taskDidEnd(int task, int returnCode);
    void run();

    std::unique_ptr<KLDToolThread> worker_;
    KLDToolThreadDelegate* delegate_ = nullptr;
    std::unique_ptr<QObject> mainThread_;  // receives the ends on the main thread
    QPointer<QObject> panel_;              // a KLDProgressPanel
    std::function<void()> endPanel_;       // ends and deletes it when it is still there
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace disctask

#endif
