// The page's side of the worker: requests as promises, the build's progress, and
// cancelling a build by ending the worker and starting a new one, which the document
// is loaded into again (a worker that computes cannot be interrupted otherwise).
export class LibraryClient {
  constructor(workerUrl) {
    this.workerUrl = workerUrl;
    this.nextId = 1;
    this.pending = new Map();
    this.start();
  }

  start() {
    this.worker = new Worker(this.workerUrl, { type: "module" });
    this.worker.onmessage = (event) => {
      const reply = event.data;
      const waiting = this.pending.get(reply.id);
      if (!waiting) return;
      if (reply.progress !== undefined) {
        if (waiting.onProgress) waiting.onProgress(reply.progress);
        return;
      }
      this.pending.delete(reply.id);
      if (reply.ok) waiting.resolve(reply.result);
      else {
        const error = new Error(reply.error.message);
        error.name = reply.error.name;
        waiting.reject(error);
      }
    };
    this.worker.onerror = (event) => {
      for (const waiting of this.pending.values()) waiting.reject(new Error(event.message || "the worker failed"));
      this.pending.clear();
    };
  }

  request(op, fields = {}, { onProgress, transfer = [] } = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, onProgress });
      this.worker.postMessage({ id, op, ...fields }, transfer);
    });
  }

  // Ends the worker and whatever it runs (each waiting request fails with a
  // CancelledError), and starts a new one.
  restart() {
    this.worker.terminate();
    for (const waiting of this.pending.values()) {
      const error = new Error("cancelled");
      error.name = "CancelledError";
      waiting.reject(error);
    }
    this.pending.clear();
    this.start();
  }
}
