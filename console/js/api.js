// Talking to webcgi the way the recorder's own pages do: one route per
// request under /cgi-bin/webcgi, JSON bodies as application/json, plain
// numbers as form bodies, files as multipart uploads, and the session in
// the "sessionId" cookie (with the user name in "userName").

export const BASE = '/cgi-bin/webcgi/';

export class ApiError extends Error {}
// The access gate ended the session (401): the login comes back.
export class SessionEnded extends ApiError {}

let onSessionEnded = () => {};
export function whenSessionEnds(fn) { onSessionEnded = fn; }

// Answers of the routes that are not data, in words for a person.
const WORDS = {
    'CGI ERROR': 'The recorder did not answer in time (its core service may be busy). Please try again.',
    'FAILED': 'The recorder refused the change.',
    'SAMEUSER': 'A user with this name already exists.',
    'FAILED_FULL': 'There is no room for another user account.',
    'Error': 'The recorder reported an error.',
    'ERROR': 'The recorder reported an error.',
    'USING': 'The disk is in use; stop recording or playback on it first.',
    'ERROR FORMAT': 'Formatting the disk failed.',
    'NAS LOW CAP': 'The network disk is too small to record on.',
    'POE_Port_Error': 'That port is reserved or already in use.',
    'POS_Port_Error': 'The point-of-sale port is reserved or already in use.',
    'NO OK': 'The recorder is not ready yet.',
};

export function words(answer) {
    const t = String(answer).trim();
    if (t === '{status:"CGI ERROR"}') return WORDS['CGI ERROR'];
    return WORDS[t] || (t ? 'The recorder answered: ' + t.slice(0, 200) : 'The recorder gave an empty answer.');
}

export function setCookie(name, value) {
    document.cookie = `${name}=${encodeURIComponent(value)}; path=/; SameSite=Strict`;
}
export function dropCookie(name) {
    document.cookie = `${name}=; path=/; max-age=0; SameSite=Strict`;
}
export function cookie(name) {
    for (const part of document.cookie.split(';')) {
        const [k, ...v] = part.trim().split('=');
        if (k === name) return decodeURIComponent(v.join('='));
    }
    return '';
}

// The answer of a request that did not reach a route, or that the route
// left unanswered, as an error; otherwise the response.
async function check(res) {
    if (res.status === 401) {
        onSessionEnded();
        throw new SessionEnded('Your session has ended. Please log in again.');
    }
    if (res.status === 403) {
        const line = (await res.text()).split('\n')[0].trim();
        throw new ApiError('You are not allowed to do this' + (line ? ': ' + line : '.'));
    }
    if (!res.ok) {
        // A route that writes nothing (a request it refused) leaves the web
        // server to answer 500 with a page of its own.
        throw new ApiError(`The recorder did not accept the request (HTTP ${res.status}); check the values.`);
    }
    return res;
}

// call(route, {json | form | query}): the answer as text.
export async function call(route, opts = {}) {
    let url = BASE + route;
    const init = { method: 'GET', credentials: 'same-origin', cache: 'no-store', headers: {} };
    if (opts.json !== undefined) {
        init.method = 'POST';
        init.headers['Content-Type'] = 'application/json';
        init.body = JSON.stringify(opts.json);
    } else if (opts.form !== undefined) {
        init.method = 'POST';
        init.headers['Content-Type'] = 'application/x-www-form-urlencoded';
        init.body = String(opts.form);
    } else if (opts.query !== undefined) {
        url += '?' + opts.query;
    }
    let res;
    try {
        res = await fetch(url, init);
    } catch (e) {
        throw new ApiError('The recorder cannot be reached: ' + e.message);
    }
    await check(res);
    return res.text();
}

// A route that answers JSON; its error texts become an ApiError.
export async function getJson(route, opts) {
    const text = await call(route, opts);
    try {
        const v = JSON.parse(text);
        if (v && typeof v === 'object') return v;
    } catch (e) { /* an error text, below */ }
    throw new ApiError(words(text));
}

// A set route: "OK" or an error text.
export async function expectOk(route, opts) {
    const text = await call(route, opts);
    if (text.trim() !== 'OK') throw new ApiError(words(text));
    return text;
}

// A download: saves the answer under the name the recorder gives it.
export async function download(route, opts = {}) {
    const init = { method: 'GET', credentials: 'same-origin', cache: 'no-store', headers: {} };
    if (opts.json !== undefined) {
        init.method = 'POST';
        init.headers['Content-Type'] = 'application/json';
        init.body = JSON.stringify(opts.json);
    }
    const res = await check(await fetch(BASE + route, init));
    const disp = res.headers.get('Content-Disposition') || '';
    const m = /filename=\s*"?([^";]+)"?/i.exec(disp);
    if (!m) throw new ApiError(words(await res.text()));
    const name = m[1].trim().replace(/[\\/]/g, '_');
    const blob = await res.blob();
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
    return { name, size: blob.size };
}

// A multipart upload with progress (fraction 0..1); resolves with the
// answer text.
export function upload(route, file, query, onProgress) {
    return new Promise((resolve, reject) => {
        const xhr = new XMLHttpRequest();
        xhr.open('POST', BASE + route + (query ? '?' + query : ''));
        xhr.withCredentials = true;
        xhr.upload.onprogress = (e) => { if (e.lengthComputable) onProgress(e.loaded / e.total); };
        xhr.onerror = () => reject(new ApiError('The upload was cut off.'));
        xhr.onload = () => {
            if (xhr.status === 401) {
                onSessionEnded();
                reject(new SessionEnded('Your session has ended. Please log in again.'));
            } else if (xhr.status === 403) {
                reject(new ApiError('You are not allowed to do this: ' + xhr.responseText.split('\n')[0]));
            } else if (xhr.status !== 200) {
                reject(new ApiError(`The recorder did not accept the file (HTTP ${xhr.status}).`));
            } else {
                onProgress(1);
                resolve(xhr.responseText);
            }
        };
        const body = new FormData();
        body.append('file', file, file.name);
        xhr.send(body);
    });
}
