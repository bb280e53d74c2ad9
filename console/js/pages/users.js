// Users: the accounts with their rights; add, edit, delete.

import { getJson, expectOk, call, words, ApiError } from '../api.js';
import { h, section, table, field, input, select, checkbox, button, notice, say, confirmDialog } from '../dom.js';
import { md5 } from '../md5.js';
import { RIGHTS, TYPES } from '../common.js';

export const title = 'Users';

const CHANNEL_KEYS = [['remoteliveview', 'Remote live view'], ['remoteplayback', 'Remote playback'],
    ['localliveview', 'Local live view'], ['localplayback', 'Local playback']];

// The permission words carry the ten rights as bits; administrators get all.
function permissionWord(type, rights, side) {
    if (type === 0) return -1;
    return RIGHTS.reduce((w, [k], i) => (rights[side + k] ? w | (1 << i) : w), 0);
}

function form(user, onSaved, status) {
    const editing = !!user;
    const u = user || { type: 2, remoteliveview: '1'.repeat(16), remoteplayback: '1'.repeat(16), localliveview: '1'.repeat(16), localplayback: '1'.repeat(16) };
    const name = input('name', u.name || '', { maxlength: 31, required: true, autocomplete: 'off' });
    const pw = input('password', '', { type: 'password', autocomplete: 'new-password' });
    const pw2 = input('password2', '', { type: 'password', autocomplete: 'new-password' });
    const type = select('type', Object.entries(TYPES), u.type);
    const boxes = {};
    const rightsSet = (side, legend) => h('fieldset', {}, h('legend', {}, legend),
        RIGHTS.map(([k, label]) => {
            const cb = checkbox(side + k, editing ? u[side + k] === 1 : k !== 'Shutdown' && k !== 'Settings');
            boxes[side + k] = cb;
            return h('label', { class: 'check' }, cb, label);
        }));
    const chans = {};
    const chanFields = CHANNEL_KEYS.map(([k, label]) => {
        chans[k] = input(k, u[k] || '', { pattern: '[01]{0,64}', maxlength: 64, spellcheck: 'false' });
        return field(label + ' channels', chans[k], 'One digit per channel from channel 1: 1 allowed, 0 not.');
    });
    const save = button(editing ? 'Save changes' : 'Add user', async () => {
        if (!name.value.trim()) { say(status, 'Enter a user name.', 'error'); name.focus(); return; }
        if (!editing && !pw.value) { say(status, 'Enter a password for the new user.', 'error'); pw.focus(); return; }
        if (pw.value !== pw2.value) { say(status, 'The two passwords differ.', 'error'); pw2.focus(); return; }
        for (const [k, label] of CHANNEL_KEYS) {
            if (!/^[01]{0,64}$/.test(chans[k].value)) { say(status, `${label} channels: use only 0 and 1.`, 'error'); chans[k].focus(); return; }
        }
        const body = { name: name.value.trim(), type: Number(type.value) };
        if (pw.value) body.password = md5(pw.value);
        for (const [k] of RIGHTS) {
            body['remote' + k] = boxes['remote' + k].checked ? 1 : 0;
            body['local' + k] = boxes['local' + k].checked ? 1 : 0;
        }
        for (const [k] of CHANNEL_KEYS) body[k] = chans[k].value;
        try {
            say(status, 'Saving…', 'busy');
            if (editing) {
                body.id = u.id;
                await expectOk('6072', { json: body });
            } else {
                body.permission = permissionWord(body.type, body, 'local');
                body.remotePermission = permissionWord(body.type, body, 'remote');
                const ans = (await call('6071', { json: body })).trim();
                if (!/^id=\d+$/.test(ans)) throw new ApiError(words(ans));
            }
            await onSaved(editing ? `User ${body.name} saved.` : `User ${body.name} added.`);
        } catch (e) {
            say(status, e.message, 'error');
        }
    }, { id: editing ? 'user-save' : 'user-add' });
    return h('form', { class: 'user-form', onsubmit: (e) => { e.preventDefault(); save.click(); } },
        h('div', { class: 'row' }, field('User name', name), field('Type', type),
            field(editing ? 'New password (empty: keep)' : 'Password', pw), field('Password again', pw2)),
        h('div', { class: 'grid2' }, rightsSet('remote', 'Rights over the network'), rightsSet('local', 'Rights at the recorder')),
        h('div', { class: 'row' }, chanFields),
        h('div', { class: 'row' }, save));
}

export async function render(root) {
    const status = notice();
    const listCard = section('Accounts', status);
    const formCard = section('Add a user');
    root.append(listCard, formCard);

    const load = async (message) => {
        const list = await getJson('6070');
        if (!Array.isArray(list)) throw new ApiError('The user list could not be read.');
        const rows = list.map((u) => [u.name, TYPES[u.type] || String(u.type),
            RIGHTS.filter(([k]) => u['remote' + k] === 1).map(([, l]) => l).join(', ') || 'none',
            h('div', { class: 'row' },
                button('Edit', () => { formCard.replaceChildren(h('h2', {}, `Edit ${u.name}`), form(u, load, status)); formCard.querySelector('input').focus(); },
                    { class: 'secondary', 'aria-label': `Edit ${u.name}` }),
                button('Delete', async () => {
                    if (!await confirmDialog(`Delete the user ${u.name}? Their sessions end.`, 'Delete')) return;
                    try {
                        await expectOk('6073', { json: { id: u.id, type: u.type } });
                        await load(`User ${u.name} deleted.`);
                    } catch (e) { say(status, e.message, 'error'); }
                }, { class: 'danger', 'aria-label': `Delete ${u.name}` }))]);
        listCard.replaceChildren(h('h2', {}, 'Accounts'), status,
            table('User accounts', ['Name', 'Type', 'Rights over the network', 'Actions'], rows, { id: 'users-table' }));
        formCard.replaceChildren(h('h2', {}, 'Add a user'), form(null, load, status));
        if (message) say(status, message, 'ok');
    };
    await load();
}
