// The console's frame: login, the page menu, log out, and the pages.

import { call, getJson, setCookie, dropCookie, cookie, whenSessionEnds, ApiError, SessionEnded } from './api.js';
import { md5 } from './md5.js';
import { h, clear, notice, say } from './dom.js';
import { RIGHTS, TYPES } from './common.js';
import * as overview from './pages/overview.js';
import * as users from './pages/users.js';
import * as storage from './pages/storage.js';
import * as cameras from './pages/cameras.js';
import * as motion from './pages/motion.js';
import * as recording from './pages/recording.js';
import * as network from './pages/network.js';
import * as system from './pages/system.js';

const PAGES = { overview, users, storage, cameras, motion, recording, network, system };
const $ = (id) => document.getElementById(id);

function showLogin(message, kind = 'error') {
    $('nav').hidden = true;
    $('who').hidden = true;
    $('page').hidden = true;
    clear($('page'));
    $('login').hidden = false;
    say($('login-message'), message || '', kind);
    $('login-password').value = '';
    $('login-user').focus();
}

function loggedIn() {
    return cookie('sessionId') !== '';
}

function showWho() {
    const name = cookie('userName');
    const info = JSON.parse(sessionStorage.getItem('login') || 'null');
    const who = $('who-name');
    clear(who);
    who.append(name + (info && TYPES[info.type] ? ` (${TYPES[info.type]})` : ''));
    $('who').hidden = false;
}

async function route(ev) {
    const moveFocus = !!(ev && ev.type === 'hashchange');
    if (!loggedIn()) {
        showLogin(location.hash && location.hash !== '#' ? 'Please log in first.' : '');
        return;
    }
    const name = (location.hash || '#overview').slice(1);
    const page = PAGES[name] || PAGES.overview;
    const key = PAGES[name] ? name : 'overview';
    $('login').hidden = true;
    $('nav').hidden = false;
    showWho();
    for (const a of document.querySelectorAll('nav a')) {
        if (a.getAttribute('href') === '#' + key) a.setAttribute('aria-current', 'page');
        else a.removeAttribute('aria-current');
    }
    const host = $('page');
    clear(host);
    host.hidden = false;
    const status = notice();
    const body = h('div', { id: 'page-' + key });
    const heading = h('h1', { id: 'page-title', tabindex: '-1' }, page.title);
    host.append(heading, status, body);
    // A page chosen from the menu takes the focus, so that keyboard and
    // screen-reader users start at its title.
    if (moveFocus) heading.focus();
    document.title = page.title + ' — Recorder console';
    try {
        await page.render(body, { status, rights: JSON.parse(sessionStorage.getItem('login') || 'null') });
    } catch (e) {
        if (e instanceof SessionEnded) return;
        say(status, e.message, 'error');
    } finally {
        body.dataset.ready = '1';
    }
}

async function login(ev) {
    ev.preventDefault();
    const user = $('login-user').value.trim();
    const msg = $('login-message');
    if (!user) { say(msg, 'Enter a user name.', 'error'); return; }
    say(msg, 'Logging in…', 'busy');
    $('login-submit').disabled = true;
    try {
        const ans = await getJson('1000', { json: { userName: user, md5: md5($('login-password').value) } });
        if (ans.type === -1) {
            say(msg, 'Wrong user name or password.', 'error');
            $('login-password').value = '';
            $('login-password').focus();
            return;
        }
        if (ans.type === -2) { say(msg, 'This account may only be used at the recorder itself.', 'error'); return; }
        if (typeof ans.sessionId !== 'string' || !/^[0-9]+$/.test(ans.sessionId)) {
            say(msg, 'The recorder did not start a session.', 'error');
            return;
        }
        setCookie('sessionId', ans.sessionId);
        setCookie('userName', ans.userName || user);
        const rights = {};
        for (const [k] of RIGHTS) rights['remote' + k] = ans['remote' + k] === 1;
        sessionStorage.setItem('login', JSON.stringify({ type: ans.type, rights, model: ans.model, softwareVersion: ans.softwareVersion }));
        say(msg, '');
        if (!location.hash || location.hash === '#') location.hash = '#overview';
        else await route();
        $('main').focus();
    } catch (e) {
        say(msg, e.message, 'error');
    } finally {
        $('login-submit').disabled = false;
    }
}

function forget() {
    dropCookie('sessionId');
    dropCookie('userName');
    sessionStorage.removeItem('login');
}

async function logout() {
    try {
        await call('1014');
    } catch (e) {
        // The session may already be over; the console forgets it anyway.
    }
    forget();
    showLogin('You have logged out.', 'ok');
}

whenSessionEnds(() => {
    forget();
    showLogin('Your session has ended. Please log in again.');
});

$('login-form').addEventListener('submit', login);
// The skip link moves the focus without touching the page address.
document.querySelector('.skip').addEventListener('click', (e) => { e.preventDefault(); $('main').focus(); });
$('logout').addEventListener('click', logout);
window.addEventListener('hashchange', route);
window.addEventListener('unhandledrejection', (e) => {
    if (e.reason instanceof ApiError) e.preventDefault();
});
route();
