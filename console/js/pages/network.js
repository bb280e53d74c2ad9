// Network: interfaces and their settings, date and time with NTP, service
// ports.

import { getJson, call, expectOk, words, ApiError } from '../api.js';
import { h, section, table, field, input, number, select, checkbox, button, notice, say } from '../dom.js';

export const title = 'Network';

// Settings of one port in the two-port form, by key suffix.
const PORT_KEYS = [['ipAddr', 'Address'], ['netmask', 'Netmask'], ['gateway', 'Gateway'], ['DNS1', 'First DNS server'], ['DNS2', 'Second DNS server']];

function text(name, value, attrs) { return input(name, value, { spellcheck: 'false', autocomplete: 'off', ...attrs }); }

async function interfaces(card, status) {
    const live = await getJson('8000');
    const list = Array.isArray(live.netif) ? live.netif : [];
    const liveTable = table('Interfaces now', ['Interface', 'Link', 'Address', 'DHCP', 'MAC', 'IPv6'],
        list.map((n) => [n.ifname, n.state === 1 ? 'up' : 'down', n.ipAddr || '—', n.dhcpEnable ? 'on' : 'off', n.MAC, n.ip6address || '—']));
    // Any number other than 0, 1 and 2 reads the stored mode.
    const cfg = await getJson('7040', { form: '9' });
    const parts = [];
    const controls = {};
    const portSet = (legend, suffix, dnsSuffix, enableKey, typeKey, mtuKey) => {
        const en = checkbox(enableKey, cfg[enableKey] === 1);
        const dhcp = select(typeKey, [[0, 'fixed address'], [1, 'DHCP']], cfg[typeKey]);
        const mtu = number(mtuKey, cfg[mtuKey], { min: 0, max: 9000 });
        controls[enableKey] = en; controls[typeKey] = dhcp; controls[mtuKey] = mtu;
        const fields = PORT_KEYS.map(([k, label]) => {
            const key = k.startsWith('DNS') ? k + dnsSuffix : k + suffix;
            if (!(key in cfg)) return null;
            controls[key] = text(key, cfg[key], { maxlength: 63 });
            return field(label, controls[key]);
        });
        return h('fieldset', {}, h('legend', {}, legend),
            h('div', { class: 'row' }, h('label', { class: 'check' }, en, 'In use'), field('Address type', dhcp), field('MTU', mtu)),
            h('div', { class: 'row' }, fields));
    };
    if (cfg.mode === 0) {
        parts.push(portSet('First port', '', '', 'enableNetwork1', 'networkType', 'mtu'));
        parts.push(portSet('Second port', '2', '2', 'enableNetwork2', 'networkType2', 'mtu2'));
    } else {
        parts.push(portSet('Bonded ports', '', '', 'enableNetwork1', 'networkType', 'mtu'));
    }
    const save = button('Save interfaces', async () => {
        const body = { mode: cfg.mode };
        for (const [k, el] of Object.entries(controls)) {
            body[k] = el.type === 'checkbox' ? (el.checked ? 1 : 0)
                : el.type === 'number' || el.tagName === 'SELECT' ? Number(el.value) || 0 : el.value.trim();
        }
        try {
            await expectOk('7041', { json: body });
            say(status, 'Interface settings saved; the recorder applies them now.', 'ok');
        } catch (e) { say(status, e.message, 'error'); }
    });
    card.replaceChildren(h('h2', {}, 'Interfaces'), status, liveTable, h('h3', {}, 'Settings'), ...parts, save);
}

async function clock(card, status) {
    const t = await getJson('7000');
    const ntp = checkbox('ntpEnable', t.ntpEnable === 1, { id: 'ntp-enable' });
    const server = text('ntpServer', t.ntpServer, { maxlength: 63, id: 'ntp-server' });
    const zone = text('timeZone', t.timeZone, { maxlength: 31 });
    const zoneName = text('timeZoneName', t.timeZoneName, { maxlength: 31 });
    const dst = checkbox('dstEnable', t.dstEnable === 1);
    const syncOn = checkbox('syncEnable', t.syncEnable === 1);
    const every = number('syncInterval', t.syncInterval, { min: 0 });
    const manual = input('manualTime', String(t.serverTime || '').replace(' ', 'T'), { type: 'datetime-local', step: 1 });
    const save = button('Save date and time', async () => {
        const body = { ntpEnable: ntp.checked ? 1 : 0, dstEnable: dst.checked ? 1 : 0, timeZone: zone.value, timeZoneName: zoneName.value,
            ntpServer: server.value.trim(), syncEnable: syncOn.checked ? 1 : 0, syncInterval: Number(every.value) || 0, syncPc: 0,
            manualTime: manual.value.replace('T', ' ') };
        try {
            await expectOk('7001', { json: body });
            say(status, 'Date and time settings saved.', 'ok');
        } catch (e) { say(status, e.message, 'error'); }
    }, { id: 'clock-save' });
    card.replaceChildren(h('h2', {}, 'Date and time'), status, h('p', {}, `The recorder's clock: ${t.serverTime}`),
        h('div', { class: 'row' }, h('label', { class: 'check' }, ntp, 'Set the clock from an NTP server'), field('NTP server', server)),
        h('div', { class: 'row' }, h('label', { class: 'check' }, syncOn, 'Synchronise regularly'), field('Every (minutes)', every)),
        h('div', { class: 'row' }, field('Time zone', zone), field('Time zone name', zoneName), h('label', { class: 'check' }, dst, 'Daylight saving')),
        h('div', { class: 'row' }, field('Set the time by hand (with NTP off)', manual)),
        save);
}

async function ports(card, status) {
    const p = await getJson('7050');
    const keys = [['httpPort', 'HTTP'], ['httpsPort', 'HTTPS'], ['rtspPort', 'RTSP'], ['servicePort', 'Service'], ['sshPort', 'SSH'], ['posPort', 'Point of sale']];
    const els = Object.fromEntries(keys.map(([k]) => [k, number(k, p[k], { min: 1, max: 65535 })]));
    const ssh = checkbox('enableSsh', p.enableSsh === 1);
    const save = button('Save ports', async () => {
        const body = { enableSsh: ssh.checked ? 1 : 0, enableMsg: p.enableMsg, enableAccess: p.enable_access,
            pushTypeArr: p.PushTypeArr, channel_num: Array.isArray(p.PushTypeArr) ? p.PushTypeArr.length : 0,
            PushTypeNvrAlarmIn: p.PushNvrAlarmInType, pushNvrPos: p.pushNvrPos, pushVideoStream: p.push_stream };
        for (const [k] of keys) {
            const v = Number(els[k].value);
            if (!Number.isInteger(v) || v < 1 || v > 65535) { say(status, 'A port is a number from 1 to 65535.', 'error'); els[k].focus(); return; }
            body[k] = v;
        }
        try {
            const ans = (await call('7051', { json: body })).trim();
            if (ans !== 'OK') throw new ApiError(words(ans));
            say(status, 'Ports saved.', 'ok');
        } catch (e) { say(status, e.message, 'error'); }
    });
    card.replaceChildren(h('h2', {}, 'Service ports'), status,
        h('div', { class: 'row' }, keys.map(([k, label]) => field(label + ' port', els[k]))),
        h('div', { class: 'row' }, h('label', { class: 'check' }, ssh, 'SSH service on')), save);
}

export async function render(root) {
    const parts = [[interfaces, 'Interfaces'], [clock, 'Date and time'], [ports, 'Service ports']];
    const jobs = parts.map(([fn, t]) => {
        const status = notice();
        const card = section(t, status, h('p', {}, 'Loading…'));
        root.append(card);
        return fn(card, status).catch((e) => { card.replaceChildren(h('h2', {}, t), status); say(status, e.message, 'error'); });
    });
    await Promise.all(jobs);
}
